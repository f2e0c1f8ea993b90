#pragma once

namespace zarel {

class TDMFM;

// The two ways of a master data download.
enum DownloadMode {
    DownloadIncremental = 1, // rows changed on the server since the last download
    DownloadEntire = 2,      // every table replaced as a whole
};

// Copies the master data tables from the head office (dm.conReadChecked(): a
// standby when one is set and answers) into dm.conClient() in their
// fixed order, showing each group's progress text through dm.progress and
// hiding it at the end. A table that cannot be fetched or stored is reported
// (empty caption, error icon), keeps its download position and the download
// goes on with the next table; nothing is thrown. Never writes to the server.
// An incremental download stores everything in one local transaction and
// fetches no counted table whose largest change counter on the server is
// still its position. True when every table was stored.
bool DownloadData(TDMFM& dm, int mode);

} // namespace zarel
