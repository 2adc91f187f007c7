// Log texts with one secret planted in each shape a driver may log it in:
// open names and provider strings (plain, quoted, braced, nested) and
// command text. Shared by the trace-log tests of both drivers.
#pragma once

#include <string>
#include <vector>

namespace driver_test {

inline const std::string kPlantedSecret = "Zq7xSecret";

struct PlantedText {
  std::string text;   // holds kPlantedSecret
  std::string clear;  // a part of the text that must stay readable
};

inline std::vector<PlantedText> PlantedTexts() {
  const std::string &s = kPlantedSecret;
  return {
      {"OLE DB for OLAP;srv;MSOLAP;CATALOG=sales;CUBE=Sales;PWD=" + s, "CUBE=Sales"},
      {"Data Source=srv;Password=\"a;" + s + "\";User ID=me", "User ID=me"},
      {"PROVIDER_STRING=UID=me;PWD={x;" + s + "}}y};CATALOG=c", "UID=me"},
      {"Extended Properties=\"DB User Password='it''s;" + s + "'\"", "Extended Properties="},
      {"CREATE USER bob PASSWORD 'a''b;" + s + "' ROLE x", "CREATE USER bob"},
      {"ALTER USER bob IDENTIFIED BY " + s, "ALTER USER bob"},
      {"database attach SALES first ro " + s, "database attach SALES"},
  };
}

}  // namespace driver_test
