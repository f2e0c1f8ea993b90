#pragma once

#include <QString>

#include <initializer_list>
#include <mutex>
#include <utility>

namespace zarel {

// A shared library (of the system, or a module of the program) opened at its
// first use rather than by the dynamic loader at the program's start: the
// programs start without the libraries (and the many they pull in) that only
// printing, a link to the head office or a hosted name needs. Opened once for
// the life of the process; thread-safe.
class SystemLibrary {
public:
    // `soname` as the dynamic loader finds it ("libcups.so.2"), or a path.
    explicit SystemLibrary(const char* soname) : soname_(soname) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // Opens the library (the first call) and resolves each named symbol into
    // its slot. False when the library or one of the symbols is missing;
    // why() says which. Later calls give the first call's answer.
    bool resolve(std::initializer_list<std::pair<const char*, void**>> symbols);
    // Why the library could not be used; empty when it can.
    QString why() const { return why_; }

private:
    const char* soname_;
    std::once_flag once_;
    bool ok_ = false;
    QString why_;
};

// Resolves `name` of `library` into the function pointer `slot` (typed as the
// function's own declaration), for use with SystemLibrary::resolve.
template <class F>
std::pair<const char*, void**> Symbol(const char* name, F*& slot)
{
    return {name, reinterpret_cast<void**>(&slot)};
}

} // namespace zarel
