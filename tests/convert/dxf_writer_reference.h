// The DXF writer as it was before it wrote through one buffer: the same entity writers
// into dxflib's own file writer (sixteen decimals for every real, flushed after each),
// kept as the oracle for the groups the writer makes.
#pragma once

#include <dl_dxf.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "dxf_io.h"
#include "figure.h"
#include "platform/host_files.h"

namespace ds::test {

inline std::vector<std::uint8_t> DxfBytesReference(const convert::Figure& f) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "dsconvert-dxf-XXXXXX").string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {};
  const fs::path tmp = tmpl;
  struct Remove {
    fs::path p;
    int fd;
    ~Remove() {
      ::close(fd);
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remove{tmp, fd};
  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> dw(dxf.out(tmp.string().c_str(), DL_Codes::AC1009));
  if (!dw) return {};
  convert::WriteDxf(dxf, *dw, f);
  dw->close();
  dw.reset();
  return platform::ReadHostFile(tmp);
}

}  // namespace ds::test
