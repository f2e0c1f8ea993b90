#pragma once

namespace zarel {
class TDMFM;
}

namespace zarel::test {

// Copies the master data a download brings (goods, colours, sizes, stores,
// guides, shops, cashiers and rights, cards, tiers, vouchers, shop options)
// from conServer into the local file, column by column, in one local
// transaction. Throws DbError when a table cannot be copied.
void CopyMasterDataToLocal(TDMFM& dm);

} // namespace zarel::test
