// The layered drawing: the current layer kept up to date in its file, and the full redraw
// that shows every shown layer of LAYER.DIR with the current one on top.
#include "commands/layers.h"

#include <string>

#include "commands/io_menu.h"
#include "editor/editor.h"
#include "output/layer_dir.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr char kEscape = 27;

std::string ReadWholeFile(platform::Files& f, const std::string& file) {
  if (f.IsOpen(1)) f.Close(1);
  f.Open(1, file, platform::OpenMode::kInput);
  std::string bytes;
  platform::Channel& in = f.channel(1);
  for (int c = in.Get(); c >= 0; c = in.Get()) bytes.push_back(static_cast<char>(c));
  f.Close(1);
  return bytes;
}

}  // namespace

bool Editor::UpdateCurrentLayer() {
  // An empty list is written too once this run read the layer, so that deleting every
  // point of it sticks; before that an empty list is not known to be the layer's.
  LAYERERR = 0;
  if (b.LAYERNAME.empty() || (b.M <= 0 && layer.LAYERREAD == 0)) return true;
  const std::string drive = b.DRIVE;
  b.DRIVE = ResolveDrive(b.LAYERDRIVE, b.DRV);
  store.APPENDREAD = 1;
  panel.PanelClear();
  panel.PrintAt(3, 70, "UPDATING");
  panel.PrintAt(4, 70, "LAYER:");
  panel.PrintAt(5, 70, b.LAYERNAME);
  const bool ok = Guarded([&] { store.WriteDataFile(b.DRIVE + LayerFileName(b.LAYERNAME)); });
  b.DRIVE = drive;
  return ok && LAYERERR == 0;
}

bool Editor::DrawLayer(const std::string& drive, const std::string& name, bool& escaped) {
  escaped = false;
  panel.PanelClear();
  panel.PrintAt(4, 70, "LAYER:");
  panel.PrintAt(5, 70, name);
  store.APPENDREAD = 1;
  LAYERERR = 0;
  const bool ok =
      Guarded([&] { store.ReadDataFile(drive + LayerFileName(name), ReadOptions{.layer = true}); });
  store.APPENDREAD = 1;
  if (!ok || LAYERERR != 0) return false;
  b.M0 = b.M;
  drawing.plot.Clear();
  drawing.NOKEYS = 1;
  drawing.DRFROM = drawing.DRTO = 0;
  drawing.DRAWMODE = 1;
  drawing.DrawPass();
  drawing.NOKEYS = 0;
  const std::string key = m.keyboard().Inkey();
  escaped = key.size() == 1 && key[0] == kEscape;
  if (drawing.plot.plotting() && !escaped) {
    store.APPENDREAD = 0;
    plotter.SendPlot();
    store.APPENDREAD = 1;
    // The frame belongs on the first sheet only.
    plotter.BOXFRAME = 0;
  }
  return true;
}

void Editor::LayeredRedraw() {
  // WRITE's plot passes build the plot file of what it writes: the current layer alone.
  // Its screen redraws, and the one after TEXT, draw the other layers too, so that no
  // layer seems gone.
  const bool write = SectionOfMenu(b.MENU) == Section::kIo && b.CMD == "W";
  if ((write && drawing.plot.plotting()) || b.LAYERSON != 1) {
    drawing.DRFROM = drawing.DRTO = 0;
    drawing.DRAWMODE = 1;
    drawing.DrawPass();
    return;
  }
  panel.PanelClear();
  if (b.LAYERNAME.empty()) {
    panel.Beep();
    b.LAYERSON = 0;
    drawing.plot.Clear();
    return;
  }
  const bool view_change =
      b.CMD.size() == 1 && std::string_view("GP$XZ").find(b.CMD[0]) != std::string_view::npos;
  // The data folder's drive is "", so an empty LAYERDRIVE is an ordinary layer here.
  if (layer.COMPOSITE == 1 && !view_change) {
    store.RestoreWorkingPicture();
    DrawFrame();
    drawing.DRFROM = drawing.DRTO = 0;
    drawing.DRAWMODE = 1;
    drawing.DrawPass();
    return;
  }
  layer.COMPOSITE = 0;
  layer.DATADRIVE = b.DRIVE;
  LAYERERR = 0;
  layer.CURDRIVE = b.LAYERDRIVE;
  layer.CURNAME = b.LAYERNAME;
  bool current_failed = false;
  // Whatever fails on the way, the end step puts the current layer, DRIVE and the flags
  // back: a later update must never write one layer over another.
  try {
    if (!UpdateCurrentLayer()) {
      LayeredRedrawEnd(false);
      return;
    }
    store.APPENDREAD = 1;
    m.files().CloseAll();
    std::string bytes;
    try {
      bytes = ReadWholeFile(m.files(), layer.DATADRIVE + std::string(kLayerDirectory));
    } catch (const RunError&) {
      panel.PrintAt(20, 70, "NO FILE(S) ");
      panel.Beep();
      store.APPENDREAD = 0;
      b.DRIVE = layer.DATADRIVE;
      return;
    }
    layer.STOPPED = 0;
    for (const LayerRecord& r : ParseLayerDirectory(bytes)) {
      const std::string drive = ResolveDrive(r.drive, b.DRV);
      b.DRIVE = drive;
      if (r.current == 1) {
        layer.CURDRIVE = drive;
        layer.CURNAME = r.name;
      } else if (r.show != 0) {
        bool escaped = false;
        if (DrawLayer(drive, r.name, escaped) && escaped) {
          layer.STOPPED = 1;
          // The drive is kept as it was read: it served this read, it serves the update.
          layer.CURDRIVE = drive;
          layer.CURNAME = r.name;
          layer.LAYERREAD = 1;
          if (r.name != b.LAYERNAME) {
            b.FRZPTS = b.FRZNO = b.FRZTOP = 0;
            b.SAVEFILE = "";
          }
        }
      }
      LAYERERR = 0;
      if (layer.STOPPED == 1) break;
    }
    if (layer.STOPPED == 0 && !layer.CURNAME.empty()) {
      layer.STOPPED = 1;
      layer.COMPOSITE = 1;
      b.M = b.M0 = 0;
      panel.PanelClear();
      b.DRIVE = layer.DATADRIVE;
      store.SavePicture("SCRATCH.PIC", true);
      bool escaped = false;
      current_failed = !DrawLayer(layer.CURDRIVE, layer.CURNAME, escaped);
      layer.LAYERREAD = current_failed ? 0 : 1;
    }
  } catch (...) {
    LayeredRedrawEnd(current_failed);
    throw;
  }
  LayeredRedrawEnd(current_failed);
}

void Editor::LayeredRedrawEnd(bool current_failed) {
  m.files().CloseAll();
  store.APPENDREAD = 0;
  drawing.plot.SCREENONLY = 1;
  if (current_failed && layer.COMPOSITE == 1) b.M = 0;
  b.M0 = b.M;
  b.LAYERDRIVE = layer.CURDRIVE;
  b.LAYERNAME = layer.CURNAME;
  b.DRIVE = layer.DATADRIVE;
  layer.STOPPED = 0;
  drawing.plot.Clear();
}

void Editor::PlotLayers() {
  for (;;) {
    panel.PrintAt(3, 68, "PLOT LAYERS?");
    if (panel.AskAt(4, 74) != "Y") {
      panel.PanelClear();
      b.LAYERSON = 2;
      return;
    }
    drawing.plot.SCREENONLY = 0;
    io.LAYERPLOT = 1;
    try {
      PlotDialogue();
      Redraw();
    } catch (...) {
      io.LAYERPLOT = 0;
      drawing.plot.SCREENONLY = 1;
      throw;
    }
    io.LAYERPLOT = 0;
    panel.PrintAt(15, 67, "ANOTHER COPY?");
    if (!panel.AskAt(16, 74).starts_with("Y")) break;
    panel.PanelClear();
  }
  drawing.plot.SCREENONLY = 1;
}

}  // namespace ds
