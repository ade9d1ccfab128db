// Every field of the shared block in its declared order, for the code that must treat
// them one by one (the binary file, the JSON dump). Adding a field to SharedBlock means
// adding it here, in the same place.
#pragma once

#include "shared/shared_block.h"

namespace ds {

// Calls v(name, field) for each field in declared order. Block is SharedBlock or
// const SharedBlock; the visitor overloads on the field's type.
template <class Block, class Visitor>
void VisitFields(Block& b, Visitor&& v) {
  v("XMIN", b.XMIN);
  v("XMAX", b.XMAX);
  v("YMIN", b.YMIN);
  v("YMAX", b.YMAX);
  v("PPIXX", b.PPIXX);
  v("PUNITX", b.PUNITX);
  v("PPIXY", b.PPIXY);
  v("PUNITY", b.PUNITY);
  v("PLOTUPI", b.PLOTUPI);
  v("FRAMEW", b.FRAMEW);
  v("FRAMEH", b.FRAMEH);
  v("PLOTW", b.PLOTW);
  v("PLOTH", b.PLOTH);
  v("MOVEX", b.MOVEX);
  v("MOVEY", b.MOVEY);
  v("STEP", b.STEP);
  v("XCUR", b.XCUR);
  v("YCUR", b.YCUR);
  v("IX", b.IX);
  v("IY", b.IY);
  v("SCALEX", b.SCALEX);
  v("SCALEY", b.SCALEY);
  v("NEXTMENU", b.NEXTMENU);
  v("IU", b.IU);
  v("M0", b.M0);
  v("M", b.M);
  v("BLANKLINE", b.BLANKLINE);
  v("BLANK", b.BLANK);
  v("PLOTDEV", b.PLOTDEV);
  v("DRIVE", b.DRIVE);
  v("MAXPTS", b.MAXPTS);
  v("KEEPPANEL", b.KEEPPANEL);
  v("CMD", b.CMD);
  v("GRIDON", b.GRIDON);
  v("TEMPCOL", b.TEMPCOL);
  v("BRK", b.BRK);
  v("SNDLEN", b.SNDLEN);
  v("LOOPI", b.LOOPI);
  v("PI", b.PI);
  v("KPTS", b.KPTS);
  v("ISTART", b.ISTART);
  v("IEND", b.IEND);
  v("RESUMESEL", b.RESUMESEL);
  v("CLIPR", b.CLIPR);
  v("CLIPL", b.CLIPL);
  v("CLIPB", b.CLIPB);
  v("CLIPT", b.CLIPT);
  v("MENU", b.MENU);
  v("DIGDIV", b.DIGDIV);
  v("DIGDIV0", b.DIGDIV0);
  v("PLOTBUFMAX", b.PLOTBUFMAX);
  v("BORDER", b.BORDER);
  v("DOTTED", b.DOTTED);
  v("ZXMIN", b.ZXMIN);
  v("ZXMAX", b.ZXMAX);
  v("ZYMIN", b.ZYMIN);
  v("ZYMAX", b.ZYMAX);
  v("GRIDNX", b.GRIDNX);
  v("GRIDNY", b.GRIDNY);
  v("PLOTBUFN", b.PLOTBUFN);
  v("PEN", b.PEN);
  v("LASTSTART", b.LASTSTART);
  v("LASTEND", b.LASTEND);
  v("LAYERNAME", b.LAYERNAME);
  v("LAYERSON", b.LAYERSON);
  v("FRZPTS", b.FRZPTS);
  v("FRZNO", b.FRZNO);
  v("SAVEFILE", b.SAVEFILE);
  v("FRZTOP", b.FRZTOP);
  v("LAYERDRIVE", b.LAYERDRIVE);
  v("SCRMODE", b.SCRMODE);
  v("SXBRK", b.SXBRK);
  v("SCRH", b.SCRH);
  v("SCRW", b.SCRW);
  v("SCRCX", b.SCRCX);
  v("SCRCY", b.SCRCY);
  v("SYBRK", b.SYBRK);
  v("PALFG", b.PALFG);
  v("PALHI", b.PALHI);
  v("PALBG", b.PALBG);
  v("PTRMODE", b.PTRMODE);
  v("MOUSEMASK", b.MOUSEMASK);
  v("PICKCOUNT", b.PICKCOUNT);
  v("PICKCOUNT0", b.PICKCOUNT0);
  v("CURIMG", b.CURIMG);
  v("MARKIMG", b.MARKIMG);
  v("PANEL", b.PANEL);
  v("PLOTTXT", b.PLOTTXT);
  v("RESERVED", b.RESERVED);
  v("CPT", b.CPT);
  v("IUPREV", b.IUPREV);
  v("IUPREV2", b.IUPREV2);
  v("PLOTBUF", b.PLOTBUF);
  v("X", b.X);
  v("Y", b.Y);
  v("SX", b.SX);
  v("SY", b.SY);
  v("FGCOL", b.FGCOL);
  v("PICOPT", b.PICOPT);
  v("DRV", b.DRV);
  v("PICBUF1", b.PICBUF1);
  v("PICBUF2", b.PICBUF2);
  v("DISPSET", b.DISPSET);
  v("XHAIRV", b.XHAIRV);
  v("XHAIRH", b.XHAIRH);
}

}  // namespace ds
