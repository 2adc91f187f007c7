// The users a cube file names, for servers that check a password against
// every user of the cube rather than against one named user.
#pragma once

#include <string>
#include <vector>

namespace zrds {

class CubeSource;

// The user names of the cube file, in name order; empty when it names none.
// A file that cannot be read gives SourceError.
std::vector<std::string> CubeUserNames(const std::string &path);

// Whether the password is that of any user of the cube file at `path`
// (opened as `cube`); every user's record is hashed, whichever matches. A
// user whose record the cube may not hold (UserRecordError: malformed, or a
// hashing cost out of the range a logon to the data server accepts) is
// refused alone and never hashed; the others still log on. An empty
// password matches no one.
bool PasswordOfAnyUser(CubeSource &cube, const std::string &path, const std::string &password);

}  // namespace zrds
