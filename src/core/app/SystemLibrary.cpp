/*
 * Loads a shared library and looks up its functions on the first resolve call, keeping the outcome
 * and the failure text for later calls.
 */
#include "app/SystemLibrary.h"

#include <dlfcn.h>

namespace zarel {

bool SystemLibrary::resolve(std::initializer_list<std::pair<const char*, void**>> symbols)
{
    std::call_once(once_, [&] {
        void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why_ = QStringLiteral("%1 could not be loaded: %2").arg(QLatin1String(soname_), QString::fromLocal8Bit(::dlerror()));
            return;
        }
        // Slots are filled in list order: a missing symbol leaves earlier slots written although
        // the result is false.
        for (const auto& [name, slot] : symbols) {
            *slot = ::dlsym(handle, name);
            if (!*slot) {
                why_ = QStringLiteral("%1 lacks %2").arg(QLatin1String(soname_), QLatin1String(name));
                return;
            }
        }
        // Never closed: the resolved functions stay valid for the process.
        ok_ = true;
    });
    return ok_;
}

} // namespace zarel
