/*
 * Checks how key script text becomes ScriptItem values. KeyByName is tried alone with good and bad
 * names, then ParseKeyScript gets short scripts from string literals, and its items are compared
 * by kind, keys, numbers and line. Bad input shows in two ways: KeyByName returns an empty
 * optional, while ParseKeyScript and LoadKeyScript throw std::runtime_error, whose text is
 * searched for the telling part.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds::platform {
namespace {

using Kind = ScriptItem::Kind;

// Joins the keys of the items in order into one flat list. An item of another kind is reported
// with EXPECT_EQ, which goes on; ASSERT_EQ would not compile in a function that returns a value.
std::vector<Key> KeysOf(const std::vector<ScriptItem>& items) {
  std::vector<Key> keys;
  for (const ScriptItem& i : items) {
    EXPECT_EQ(i.kind, Kind::kKey);
    keys.insert(keys.end(), i.keys.begin(), i.keys.end());
  }
  return keys;
}

TEST(KeyByName, NamesAndSingleCharacters) {
  struct Case {
    const char* name;
    Key key;
  };
  const Case cases[] = {
      {"Enter", Key::Char('\r')},
      {"ESC", Key::Char(27)},
      {"tab", Key::Char('\t')},
      {"Backspace", Key::Char(8)},
      {"Space", Key::Char(' ')},
      {"Up", Key::Extended(Scan::kUp)},
      {"Down", Key::Extended(Scan::kDown)},
      {"Left", Key::Extended(Scan::kLeft)},
      {"Right", Key::Extended(Scan::kRight)},
      {"Home", Key::Extended(Scan::kHome)},
      {"End", Key::Extended(Scan::kEnd)},
      {"PgUp", Key::Extended(Scan::kPgUp)},
      {"PgDn", Key::Extended(Scan::kPgDn)},
      {"Ins", Key::Extended(Scan::kIns)},
      {"Del", Key::Extended(Scan::kDel)},
      {"F1", Key::Extended(Scan::kF1)},
      {"f10", Key::Extended(Scan::kF10)},
      {"E", Key::Char('E')},
      {"e", Key::Char('e')},
      {"#", Key::Char('#')},
      {"$", Key::Char('$')},
      {"Ctrl+Z", Key::Char(26)},
      {"ctrl+a", Key::Char(1)},
      {"CTRL+Y", Key::Char(25)},
  };
  for (const Case& c : cases) {
    // ASSERT ends the test when the optional is empty, because the next line dereferences it.
    ASSERT_TRUE(KeyByName(c.name).has_value()) << c.name;
    EXPECT_EQ(*KeyByName(c.name), c.key) << c.name;
  }
  // F0 and F11 lie just outside the function keys, F01 has a leading zero, and Ctrl+ takes exactly
  // one letter. Names must match in full, so Enterr fails although it begins with Enter.
  for (const char* bad :
       {"F0", "F11", "F01", "Enterr", "", "Shift", "Ctrl+", "Ctrl+1", "Ctrl+ZZ", "Ctrl-Z"})
    EXPECT_FALSE(KeyByName(bad)) << bad;
}

TEST(ParseKeyScript, TypeGivesOneItemPerCharacterBlanksIncluded) {
  // Only the first blank after type is a separator. The # starts no comment here and the last
  // blank counts, so five keys come out.
  const auto items = ParseKeyScript("type a #b \n");
  EXPECT_EQ(KeysOf(items), (std::vector<Key>{Key::Char('a'), Key::Char(' '), Key::Char('#'),
                                             Key::Char('b'), Key::Char(' ')}));
  EXPECT_EQ(items[0].line, 1);
}

TEST(ParseKeyScript, KeyWithRepeatAndComments) {
  // The # in the key's place is a key, while the one after x3 opens a comment. Likewise the x on
  // the last line is a letter, not a repeat count.
  const auto items = ParseKeyScript("# a tour\n\n  key Up x3  # three steps\nkey # \r\nkey x\n");
  EXPECT_EQ(KeysOf(items),
            (std::vector<Key>{Key::Extended(Scan::kUp), Key::Extended(Scan::kUp),
                              Key::Extended(Scan::kUp), Key::Char('#'), Key::Char('x')}));
  EXPECT_EQ(items[0].line, 3);
  // Up x3 fills items 0 to 2, so item 3 is the # key.
  EXPECT_EQ(items[3].line, 4);
}

TEST(ParseKeyScript, OtherItemKinds) {
  const auto items =
      ParseKeyScript("burst Right Right Esc\nmouse 10 20 3\nmotion -5 7\nwait 18\nsnap draw_1\n");
  // A burst keeps its three keys in one item, unlike a repeated key, so five lines give five
  // items.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, Kind::kBurst);
  EXPECT_EQ(items[0].keys, (std::vector<Key>{Key::Extended(Scan::kRight),
                                             Key::Extended(Scan::kRight), Key::Char(27)}));
  EXPECT_EQ(items[1].kind, Kind::kMouse);
  EXPECT_EQ(items[1].x, 10);
  EXPECT_EQ(items[1].y, 20);
  EXPECT_EQ(items[1].buttons, 3);
  EXPECT_EQ(items[2].kind, Kind::kMotion);
  EXPECT_EQ(items[2].x, -5);
  EXPECT_EQ(items[2].y, 7);
  EXPECT_EQ(items[3].kind, Kind::kWait);
  EXPECT_EQ(items[3].ticks, 18);
  EXPECT_EQ(items[4].kind, Kind::kSnap);
  EXPECT_EQ(items[4].name, "draw_1");
  EXPECT_EQ(items[4].line, 5);
}

TEST(ParseKeyScript, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"type\n", "line 1: type needs a text"},
      {"key Up\nkey Foo\n", "line 2: unknown key name 'Foo'"},
      {"key\n", "line 1: key needs a key name"},
      {"key A x0\n", "line 1: the repeat count"},
      {"key A xz\n", "line 1: the repeat count"},
      {"key A B\n", "line 1: unexpected 'B'"},
      {"\n\nburst\n", "line 3: burst needs"},
      {"burst Up Nope\n", "line 1: unknown key name 'Nope'"},
      {"mouse 1 2\n", "line 1: mouse needs X Y BUTTONS"},
      {"mouse 640 0 0\n", "line 1: X must be"},
      {"mouse 0 0 4\n", "line 1: BUTTONS must be"},
      {"motion 1\n", "line 1: motion needs"},
      {"motion 1 y\n", "line 1: DY must be"},
      {"wait -1\n", "line 1: TICKS must be"},
      {"wait 5 6\n", "line 1: unexpected '6'"},
      {"snap\n", "line 1: snap needs"},
      {"snap ../x\n", "line 1: snap name '../x'"},
      {"press A\n", "line 1: unknown item 'press'"},
      {"Key A\n", "line 1: unknown item 'Key'"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.text);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.text << " gave " << e.what();
    }
  }
}

TEST(LoadKeyScript, MissingFileIsAClearError) {
  try {
    LoadKeyScript("/nonexistent/draftstation.keys");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/draftstation.keys"), std::string::npos);
  }
}

}  // namespace
}  // namespace ds::platform
