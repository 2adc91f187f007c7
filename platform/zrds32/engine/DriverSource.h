// The second cube source: a cube answered by one of our data-server drivers,
// loaded at run time from the program directory, named by a driver cube file
// on the cube search path.
#pragma once

#include <memory>
#include <string>

#include "CubeSource.h"

namespace zrds {

// The extension of a driver cube file.
inline constexpr char kDriverCubeExtension[] = ".zdc";

// What a driver cube file names: an ini file with one section
//   [Driver]
//   Library=zrdsbw32 | zrdsxp32
//   OpenName=<the open name the driver takes>
// Anything else in the file is not read.
struct DriverCubeFile {
  std::string library;   // one of the two driver names, nothing else
  std::string openName;
};

// Reads a driver cube file; a missing or other library, or a missing open
// name, is refused (CallError, ZRDS_E_CUBE_UNREADABLE naming the fault).
DriverCubeFile ReadDriverCubeFile(const std::string &path);

// Whether a located cube path is a driver cube file.
bool IsDriverCubeFile(const std::string &path);

// Opens the cube of a driver cube file through its driver as client
// `clientId`. The user and password go to the driver's Open and `password`
// is wiped right after it, whatever the outcome. A refused logon gives
// ZRDS_E_LOGON_FAILED (ZRDS_E_USER_REQUIRED when none was given), any other
// failure of the driver its explanation under ZRDS_E_CUBE_UNREADABLE.
std::unique_ptr<CubeSource> OpenDriverCube(const std::string &path, DWORD clientId, const std::string &user,
                                           std::string &password);

}  // namespace zrds
