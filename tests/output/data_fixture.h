// The editor rig on a temporary data folder, keys from a queue and the text rows noted at
// every wait and pause, on a fresh shared block (MAXPTS 60).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/run_error.h"

namespace ds::test {

namespace fs = std::filesystem;

// Keys from a queue; the text rows are noted whenever the program waits or pauses, so a
// message that is cleared again afterwards can still be checked.
class NotingBackend : public ScriptedBackend {
 public:
  std::vector<std::string> seen;                  // every non-blank row at every wait
  std::vector<std::vector<std::string>> screens;  // the non-blank rows of each wait

  void Idle(platform::Machine& m) override {
    Note(m);
    TypeNext(m);
  }
  void Elapse(double seconds) override {
    ScriptedBackend::Elapse(seconds);
    if (machine_ != nullptr) Note(*machine_);
  }
  void Attach(platform::Machine& m) override { machine_ = &m; }

  bool Saw(const std::string& text) const {
    for (const std::string& row : seen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  void Note(platform::Machine& m) {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) {
      std::string row;
      for (int c = 1; c <= 80; ++c) row += static_cast<char>(m.screen().CharAt(r, c));
      if (row.find_first_not_of(std::string(" \0", 2)) != std::string::npos) rows.push_back(row);
    }
    seen.insert(seen.end(), rows.begin(), rows.end());
    screens.push_back(std::move(rows));
  }
  platform::Machine* machine_ = nullptr;
};

inline std::string ReadHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteHost(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// An independent reading of a file the system wrote: CR LF lines, "x,y" point lines, the
// end line, then whitespace-separated numbers.
struct Parsed {
  std::vector<std::pair<float, float>> points;
  std::vector<float> after_end;
  bool crlf = true;
};

inline Parsed ParseIndependently(const std::string& text) {
  Parsed p;
  std::size_t pos = 0;
  bool ended = false;
  while (pos < text.size()) {
    const std::size_t eol = text.find("\r\n", pos);
    if (eol == std::string::npos) {
      p.crlf = false;
      break;
    }
    const std::string line = text.substr(pos, eol - pos);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
      p.crlf = false;
    pos = eol + 2;
    if (line == "END,END") {
      ended = true;
      continue;
    }
    if (!ended) {
      const std::size_t comma = line.find(',');
      p.points.emplace_back(std::stof(line.substr(0, comma)), std::stof(line.substr(comma + 1)));
    } else {
      std::istringstream in(line);
      for (float v; in >> v;) p.after_end.push_back(v);
    }
  }
  return p;
}

// Drive C: is the folder c of the test's folder, so a test can tell it from the rest.
class DataFilesTest : public EditorRig<NotingBackend> {
 protected:
  DataFilesTest() : EditorRig({.data_folder = true, .drive_c = "c"}) {
    b = BasicBlock({.xmax = 10, .ymax = 7.5f, .scrw = 528, .scrh = 350, .maxpts = 60});
    b.FRAMEW = 10, b.FRAMEH = 7.5f;
    b.DRIVE = "C:";
  }

  void SetPoints(const std::vector<std::pair<float, float>>& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      b.X[i + 1] = pts[i].first;
      b.Y[i + 1] = pts[i].second;
    }
    b.M = static_cast<Single>(pts.size());
  }
  std::vector<std::pair<float, float>> Points() const {
    std::vector<std::pair<float, float>> v;
    for (int i = 1; i <= static_cast<int>(b.M); ++i)
      v.emplace_back(b.X[static_cast<std::size_t>(i)], b.Y[static_cast<std::size_t>(i)]);
    return v;
  }

  const fs::path& root = dir;
};

inline int AlertTunes(platform::Machine& m) {
  int n = 0;
  for (const platform::ToneRecord& t : m.speaker().log()) n += t.what == "L6MSO0A+P10L2C+" ? 1 : 0;
  return n;
}

}  // namespace ds::test
