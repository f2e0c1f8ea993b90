#pragma once

#include "app/PosError.h"

#include <QString>

namespace zarel {

// A settings write that failed; text is "Unable to write to " + path.
class SettingsError : public PosError {
public:
    using PosError::PosError;
};

// The value of [section] key in the settings file at `path`, at most 2047
// characters; empty when the file, section or key is missing. Section and key
// names match without regard to case. The file's parse (and each value read
// from it) is kept between calls and the file read again when it has changed
// on disk (another file under the name, its size or its modification or
// change time to the nanosecond; a file changed less than two seconds before
// it was read is read again at every call until then) or was written through
// WriteSetting, so a value changed by any writer is read at the next call.
// Thread-safe.
QString ReadSetting(const QString& path, const QString& section, const QString& key);

// Creates the file, section or key as needed and replaces the value (an empty
// value leaves the key present). Throws SettingsError when it cannot write,
// and before touching the file when ReadSetting could not give the value back
// under these names: a section name with "]", a key name with "=" or
// beginning with ";", "#" or "[", a name that is empty, holds a line break or
// begins or ends with a blank, a value longer than 2047 characters.
void WriteSetting(const QString& path, const QString& section, const QString& key, const QString& value);

// The two directions of the substitution over the program's fixed 65-character
// alphabets; characters outside them are copied; the length never changes.
QString ScramblePassword(const QString& plain);
QString UnscramblePassword(const QString& stored);

// The installation key file that seals ConnectSet.DBAPSW: QTSet.key in the
// folder of the settings file at `settingsPath`.
QString DbaKeyPath(const QString& settingsPath);

// Stored form of ConnectSet.DBAPSW: sealed with the installation key kept in
// a key file beside the settings file (created on first use, owner-only), and
// marked so that it is told apart from the scrambled form.
// Throws SettingsError when the key file cannot be made or read or does not
// hold a key of the right size, and ("The password is too long to be kept in
// the settings file!") when the stored form would not fit in a value.
QString SealDbaPassword(const QString& settingsPath, const QString& password);
// The password from a stored value: a sealed value is opened with the
// installation key, any other value goes through UnscramblePassword. A sealed
// value that cannot be opened gives the empty text.
QString OpenDbaPassword(const QString& settingsPath, const QString& stored);

} // namespace zarel
