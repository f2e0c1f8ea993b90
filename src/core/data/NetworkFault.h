#pragma once

namespace zarel {

class TDMFM;

// What a till does after a database error while it sells online: nothing when
// the server still answers or a reopened connection finds the POS account book
// again; otherwise it shows "Network fault! The system will switch to
// [off-net sale] automatically!" and switches to offline work. True when the
// till went offline. Offline it does nothing and gives false.
bool HandleNetworkFault(TDMFM& dm);

} // namespace zarel
