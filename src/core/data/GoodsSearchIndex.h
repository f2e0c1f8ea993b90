#pragma once

namespace zarel {

class Connection;

// The local file's goods search index: an FTS5 table GoodsSearch with the
// trigram tokenizer over the searched columns of JBGoods (BarCode,
// GoodsCode, GoodsName), its rowid the JBGoods row's rowid. A partial match
// takes its candidates from it and keeps its own predicate on them.
//
// The index is in step with JBGoods exactly while its three triggers on
// JBGoods exist: they are created only together with a complete fill, in
// one transaction, and from then on keep every insert, update and delete of
// JBGoods in the index, whatever path writes the goods. Without them the
// search reads JBGoods itself. The fill and the triggers also keep the
// number of goods in the marker table GoodsSearchStep, so that opening the
// file can tell an index in step without counting the goods.

// Creates the index when the file lacks it and fills it anew when it is not
// in step: its triggers missing or not ours as they stand (a peer or an
// older version wrote the goods without them), its marker missing, or its
// rows not matching the marker in number or JBGoods in largest rowid (a
// file damaged, copied or vacuumed by other means). Reads a few pages, never
// every goods row. Run when the local file is opened. Throws DbError.
void EnsureGoodsSearch(const Connection& local);

// Fills the index anew from JBGoods in one statement and creates its
// triggers: what a whole-table load of JBGoods calls once it has written the
// rows with the index suspended. Atomic (a savepoint inside the caller's
// transaction, if any). Throws DbError.
void RebuildGoodsSearch(const Connection& local);

// Drops the triggers so that a whole-table load of JBGoods does no per-row
// index work; the search reads JBGoods until RebuildGoodsSearch (or the next
// opening of the file) fills the index again. Throws DbError.
void SuspendGoodsSearch(const Connection& local);

// True while the index is in step (its triggers exist). Throws DbError.
bool GoodsSearchReady(const Connection& local);

} // namespace zarel
