// The store of the menus' working fields: the one file that sees every field struct, so
// the editor's own files need none of their headers.
#include <tuple>

#include "commands/circles.h"
#include "commands/draw_menu.h"
#include "commands/edit_menu.h"
#include "commands/io_menu.h"
#include "commands/key_in.h"
#include "commands/layers.h"
#include "commands/limits.h"
#include "commands/oper_menu.h"
#include "editor/editor.h"

namespace ds {

struct MenuFields {
  std::tuple<CircleFields, DrawFields, EditFields, IoFields, KeyInFields, LayerFields, LimitsFields,
             OperFields, SymbolFields>
      all;
};

void MenuFieldsDeleter::operator()(MenuFields* fields) const { delete fields; }

MenuFieldsStore MakeMenuFields() { return MenuFieldsStore(new MenuFields); }

template <class T>
T& FieldsOf(MenuFields& fields) {
  return std::get<T>(fields.all);
}

template CircleFields& FieldsOf<CircleFields>(MenuFields&);
template DrawFields& FieldsOf<DrawFields>(MenuFields&);
template EditFields& FieldsOf<EditFields>(MenuFields&);
template IoFields& FieldsOf<IoFields>(MenuFields&);
template KeyInFields& FieldsOf<KeyInFields>(MenuFields&);
template LayerFields& FieldsOf<LayerFields>(MenuFields&);
template LimitsFields& FieldsOf<LimitsFields>(MenuFields&);
template OperFields& FieldsOf<OperFields>(MenuFields&);
template SymbolFields& FieldsOf<SymbolFields>(MenuFields&);

}  // namespace ds
