// Local cube files written by the provider: a CREATE CUBE statement names
// the dimensions, hierarchies, levels and measures of a sub-cube, an INSERT
// INTO statement fills it from a source cube (SOURCE_DSN) under its WHERE
// conditions, and the provider writes the result as a cube file of its own
// format, which it can then open by LOCATION.
//
// Decisions of this provider:
// - the file is written only into the folder its settings name
//   (localcubes=...; by default the first folder of the cube search path);
//   any other place is refused;
// - every dimension of the source is listed (a dimension cannot be left out,
//   its facts are not summed away); a hierarchy keeps its levels from one
//   level down to its lowest; a condition names the first level kept of its
//   hierarchy and a member caption there (every member of that caption);
// - the measures keep their facts, their function (SUM, COUNT, MIN, MAX,
//   AVG) and format; a calculated measure cannot be filled;
// - what the sub-cube does not hold is not in the file: categories, texts,
//   relations and facts outside it are deleted and the file rebuilt, and the
//   values of measures left out are zeroed;
// - the file appears whole or not at all (written beside it, then renamed).
#pragma once

#include <string>

namespace olapprov {

struct LocalCubeRequest {
  std::string location;    // the file to write
  std::string folder;      // where local cubes may be written; empty: the default
  std::string createCube;  // the statements
  std::string insertInto;
  std::string sourceDsn;   // the source: PROVIDER, DATA SOURCE, INITIAL CATALOG [, USER ID, PASSWORD]
};

// Writes the local cube; a statement it cannot read, a source it cannot open
// or a place it may not write throws ProviderError saying why. The password
// of the source, when given, is wiped after its one use. True when the
// source accepts only its users and took the logon: the local cube keeps
// those users, and the logon just checked holds for it too.
bool WriteLocalCube(LocalCubeRequest &request);

}  // namespace olapprov
