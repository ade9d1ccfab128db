/*
 * Turns directory text into layer records and back, and works out a record's file name and drive.
 * Reading flattens the bytes into one list of fields and takes them four at a time, so position
 * alone tells which field is which. The functions share no state.
 */
#include "output/layer_dir.h"

#include <cctype>
#include <cstdlib>

#include "output/field_scanner.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// A number within the single range: 1e39 is no more a show or current value than a word.
bool IsNumber(const std::string& field) {
  // strtod consumes nothing from an empty field, so the end test below would take it for a number.
  if (field.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  return end == field.c_str() + field.size() && rt::FitsSingle(v);
}

bool EndsWithDat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".DAT";
}

}  // namespace

std::vector<LayerRecord> ParseLayerDirectory(std::string_view bytes) {
  const std::vector<std::string> fields = ScanFields(bytes, FieldScanner::Mode::kWords);
  std::vector<LayerRecord> records;
  // Seven fields give one record; the three left over are dropped.
  for (std::size_t i = 0; i + 4 <= fields.size(); i += 4) {
    // Skipping ahead is no use: after a lost field every later group of four would be out of step.
    if (!IsNumber(fields[i]) || !IsNumber(fields[i + 1])) break;
    records.push_back(
        LayerRecord{rt::Val(fields[i]), rt::Val(fields[i + 1]), fields[i + 2], fields[i + 3]});
  }
  return records;
}

std::string FormatLayerDirectory(const std::vector<LayerRecord>& records) {
  std::string out;
  for (const LayerRecord& r : records) {
    out += rt::Digits(r.show) + "," + rt::Digits(r.current) + ",\"" + r.drive + "\",\"" + r.name +
           "\"\r\n";
  }
  return out;
}

std::string LayerFileName(const std::string& name) {
  return EndsWithDat(name) ? name : name + ".DAT";
}

std::string ResolveDrive(const std::string& drive, const std::vector<std::string>& drv) {
  if (drive.empty() || !std::isdigit(static_cast<unsigned char>(drive[0]))) return drive;
  const auto n = static_cast<std::size_t>(drive[0] - '0');
  // With three entries, "2:" gives drv[2] without the colon, while "3:" comes back unchanged.
  return n < drv.size() ? drv[n] : drive;
}

}  // namespace ds
