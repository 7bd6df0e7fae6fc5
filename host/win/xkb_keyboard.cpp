/*
 * Maps xkb keycodes to virtual keys and to text. The constructor fills two tables from the
 * keymap's first layout and first level, so virtual key lookups stay the same whatever modifiers
 * or layout are active. Text comes from a state object instead: text() asks the live one, while
 * to_unicode() builds a temporary one from the caller's key table and borrows only the active
 * layout from the live one. update_key() and update_mask() change that live state, so they have to
 * run before any query that should see the change.
 */
#include "host/win/xkb_keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <unordered_map>

#include "host/win/utf_text.h"

namespace host::win::detail {
namespace {

// Virtual keys of keysyms that name the key whatever the layout.
const std::unordered_map<xkb_keysym_t, uint32_t>& named_keys() {
  // Built on the first call and then shared. Several keysyms may lead to one virtual key, as both
  // Shift keys do, so the map can't be turned round to find a keysym.
  static const std::unordered_map<xkb_keysym_t, uint32_t> map{
      {XKB_KEY_BackSpace, vk::back},
      {XKB_KEY_Tab, vk::tab},
      {XKB_KEY_ISO_Left_Tab, vk::tab},
      {XKB_KEY_Return, vk::enter},
      {XKB_KEY_KP_Enter, vk::enter},
      {XKB_KEY_Pause, vk::pause},
      {XKB_KEY_Caps_Lock, vk::capital},
      {XKB_KEY_Escape, vk::escape},
      {XKB_KEY_space, vk::space},
      {XKB_KEY_Prior, vk::prior},
      {XKB_KEY_Next, vk::next},
      {XKB_KEY_End, vk::end},
      {XKB_KEY_Home, vk::home},
      {XKB_KEY_Left, vk::left},
      {XKB_KEY_Up, vk::up},
      {XKB_KEY_Right, vk::right},
      {XKB_KEY_Down, vk::down},
      {XKB_KEY_Print, vk::snapshot},
      {XKB_KEY_Insert, vk::insert},
      {XKB_KEY_Delete, vk::delete_key},
      {XKB_KEY_Super_L, vk::left_win},
      {XKB_KEY_Super_R, vk::right_win},
      {XKB_KEY_Menu, vk::apps},
      {XKB_KEY_KP_Multiply, vk::multiply},
      {XKB_KEY_KP_Add, vk::add},
      {XKB_KEY_KP_Subtract, vk::subtract},
      {XKB_KEY_KP_Decimal, vk::decimal},
      {XKB_KEY_KP_Delete, vk::decimal},
      {XKB_KEY_KP_Divide, vk::divide},
      {XKB_KEY_Num_Lock, vk::numlock},
      {XKB_KEY_Scroll_Lock, vk::scroll},
      {XKB_KEY_Shift_L, vk::shift},
      {XKB_KEY_Shift_R, vk::shift},
      {XKB_KEY_Control_L, vk::control},
      {XKB_KEY_Control_R, vk::control},
      {XKB_KEY_Alt_L, vk::menu},
      {XKB_KEY_Alt_R, vk::menu},
      {XKB_KEY_ISO_Level3_Shift, vk::menu},
      {XKB_KEY_Meta_L, vk::menu},
      {XKB_KEY_XF86Back, vk::browser_back},
      {XKB_KEY_XF86Forward, vk::browser_forward},
      {XKB_KEY_grave, vk::oem_3},
      {XKB_KEY_minus, vk::oem_minus},
      {XKB_KEY_equal, vk::oem_plus},
      {XKB_KEY_bracketleft, vk::oem_4},
      {XKB_KEY_backslash, vk::oem_5},
      {XKB_KEY_bracketright, vk::oem_6},
      {XKB_KEY_semicolon, vk::oem_1},
      {XKB_KEY_apostrophe, vk::oem_7},
      {XKB_KEY_comma, vk::oem_comma},
      {XKB_KEY_period, vk::oem_period},
      {XKB_KEY_slash, vk::oem_2},
      {XKB_KEY_less, vk::oem_102},
  };
  return map;
}

// Virtual keys by the key's place on a standard keyboard (evdev code = keycode - 8), for
// keys whose symbol does not say (letters of other scripts, punctuation of other layouts).
uint32_t virtual_key_by_position(uint32_t evdev) {
  // Indexed by the distance from the row's first code: evdev 18 gives row1[2], 'E'.
  static constexpr char row1[] = "QWERTYUIOP";  // 16-25
  static constexpr char row2[] = "ASDFGHJKL";   // 30-38
  static constexpr char row3[] = "ZXCVBNM";     // 44-50
  // The digit row runs 1 to 9 and then 0, so code 2 gives '1' and code 10 gives '9', while 0 needs
  // a line of its own.
  if (evdev >= 2 && evdev <= 10) return '1' + (evdev - 2);
  if (evdev == 11) return '0';
  if (evdev >= 16 && evdev <= 25) return row1[evdev - 16];
  if (evdev >= 30 && evdev <= 38) return row2[evdev - 30];
  if (evdev >= 44 && evdev <= 50) return row3[evdev - 44];
  switch (evdev) {
    case 12:
      return vk::oem_minus;
    case 13:
      return vk::oem_plus;
    case 26:
      return vk::oem_4;
    case 27:
      return vk::oem_6;
    case 39:
      return vk::oem_1;
    case 40:
      return vk::oem_7;
    case 41:
      return vk::oem_3;
    case 43:
      return vk::oem_5;
    case 51:
      return vk::oem_comma;
    case 52:
      return vk::oem_period;
    case 53:
      return vk::oem_2;
    case 86:
      return vk::oem_102;
    case 89:
      return vk::abnt_c1;
    default:
      return 0;
  }
}

// The symbol decides first and the place only when the symbol says nothing. With a French layout
// keycode 24 gives the keysym a, hence 'A', though 'Q' sits there on a US keyboard; with a
// Cyrillic layout the same key has no Latin symbol and falls through to evdev 16, 'Q'.
uint32_t virtual_key_of(xkb_keysym_t sym, uint32_t keycode) {
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return 'A' + (sym - XKB_KEY_a);
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return 'A' + (sym - XKB_KEY_A);
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return '0' + (sym - XKB_KEY_0);
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return vk::f1 + (sym - XKB_KEY_F1);
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return vk::numpad0 + (sym - XKB_KEY_KP_0);
  auto& named = named_keys();
  if (auto it = named.find(sym); it != named.end()) return it->second;
  // Keycodes below 8 have no evdev code, and the unsigned subtraction would wrap round to a huge
  // number.
  return keycode >= 8 ? virtual_key_by_position(keycode - 8) : 0;
}

// The spacing form of a dead key's accent.
char16_t dead_key_accent(xkb_keysym_t sym) {
  // Dead keys without an entry give 0; text_in_state() then reports a dead key with empty text.
  switch (sym) {
    case XKB_KEY_dead_grave:
      return u'`';
    case XKB_KEY_dead_acute:
      return u'\u00B4';
    case XKB_KEY_dead_circumflex:
      return u'^';
    case XKB_KEY_dead_tilde:
      return u'~';
    case XKB_KEY_dead_diaeresis:
      return u'\u00A8';
    case XKB_KEY_dead_cedilla:
      return u'\u00B8';
    case XKB_KEY_dead_abovering:
      return u'\u02DA';
    case XKB_KEY_dead_macron:
      return u'\u00AF';
    case XKB_KEY_dead_breve:
      return u'\u02D8';
    case XKB_KEY_dead_caron:
      return u'\u02C7';
    case XKB_KEY_dead_doubleacute:
      return u'\u02DD';
    case XKB_KEY_dead_ogonek:
      return u'\u02DB';
    case XKB_KEY_dead_abovedot:
      return u'\u02D9';
    default:
      return 0;
  }
}

// Takes the same symbols as the Shift, Control and Alt entries of named_keys(), but keeps the
// side. The third level key counts as the right Alt, where AltGr sits.
uint32_t sided_virtual_key_of(xkb_keysym_t sym) {
  switch (sym) {
    case XKB_KEY_Shift_L:
      return vk::left_shift;
    case XKB_KEY_Shift_R:
      return vk::right_shift;
    case XKB_KEY_Control_L:
      return vk::left_control;
    case XKB_KEY_Control_R:
      return vk::right_control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Meta_L:
      return vk::left_menu;
    case XKB_KEY_Alt_R:
    case XKB_KEY_ISO_Level3_Shift:
      return vk::right_menu;
    default:
      return 0;
  }
}

// Dead keysyms are a contiguous range, wider than the accents dead_key_accent() can spell.
bool is_dead_key(xkb_keysym_t sym) { return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek; }

// Returns -1 for a dead key, with its accent in `out` if it has one, 0 for a key without text,
// else the number of UTF-16 units. A character beyond U+FFFF therefore counts as 2.
int text_in_state(xkb_state* state, uint32_t keycode, std::u16string& out) {
  out.clear();
  xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
  // Tested before the text is asked for, since a dead key has to be told apart from a key that
  // types nothing.
  if (is_dead_key(sym)) {
    if (char16_t accent = dead_key_accent(sym)) out.push_back(accent);
    return -1;
  }
  char buffer[64];
  if (xkb_state_key_get_utf8(state, keycode, buffer, sizeof buffer) <= 0) return 0;
  out = utf8_to_utf16(buffer);
  return static_cast<int>(out.size());
}

}  // namespace

base::Result<std::unique_ptr<XkbKeyboard>> XkbKeyboard::from_default_rules() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return base::Error("create the keyboard context");
  // Null names let xkbcommon choose its default rules, model and layout.
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    // No XkbKeyboard owns the context yet, so this path has to release it.
    xkb_context_unref(context);
    return base::Error("compile the default keymap");
  }
  xkb_state* state = xkb_state_new(keymap);
  return std::make_unique<XkbKeyboard>(context, keymap, state);
}

// The tables are computed here once, so another keymap needs a new XkbKeyboard.
XkbKeyboard::XkbKeyboard(xkb_context* context, xkb_keymap* keymap, xkb_state* state)
    : context_(context), keymap_(keymap), state_(state) {
  build_virtual_keys();
}

// Gives back the one reference held on each object; copying is deleted so that none is given back
// twice.
XkbKeyboard::~XkbKeyboard() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

void XkbKeyboard::build_virtual_keys() {
  vk_by_keycode_.fill(0);
  sided_by_keycode_.fill(0);
  xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
  // Keymaps may go beyond keycode 255, but the tables have 256 entries; higher keycodes get 0 from
  // the lookups.
  xkb_keycode_t max = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_), 255);
  for (xkb_keycode_t code = min; code <= max; ++code) {
    const xkb_keysym_t* syms;
    // The symbols belong to the keymap and are not freed here. A key may have several on one
    // level, of which the first counts.
    int n = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms);
    vk_by_keycode_[code] = n > 0 ? virtual_key_of(syms[0], code) : 0;
    sided_by_keycode_[code] = n > 0 ? sided_virtual_key_of(syms[0]) : 0;
  }
}

// Asks the keymap rather than the tables, so keycodes above 255 are answered too.
uint32_t XkbKeyboard::base_keysym(uint32_t keycode) const {
  const xkb_keysym_t* syms;
  int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &syms);
  return n > 0 ? syms[0] : 0;
}

// Searches upwards through the unsided table: vk::shift finds whichever Shift key has the lower
// keycode, and the sided forms have to be asked for as their plain key.
uint32_t XkbKeyboard::keycode_for(uint32_t virtual_key) const {
  for (uint32_t code = 0; code < vk_by_keycode_.size(); ++code)
    if (vk_by_keycode_[code] == virtual_key) return code;
  return 0;
}

std::u16string XkbKeyboard::text(uint32_t keycode) const {
  std::u16string out;
  // A dead key leaves its accent in `out`, which is not typed text, so it is dropped.
  if (text_in_state(state_, keycode, out) < 0) out.clear();
  return out;
}

int XkbKeyboard::to_unicode(uint32_t keycode, const KeyboardState& keys, std::u16string& out) const {
  // The high bit of an entry means held down, the low bit toggled on; the locks below read the low
  // bit.
  auto down = [&](uint32_t v) { return (keys[v] & 0x80) != 0; };
  bool shift = down(vk::shift) || down(vk::left_shift) || down(vk::right_shift);
  bool control = down(vk::control) || down(vk::left_control) || down(vk::right_control);
  bool alt = down(vk::menu) || down(vk::left_menu) || down(vk::right_menu);
  xkb_mod_mask_t mask = 0;
  auto add = [&](const char* name) {
    // Modifier indices depend on the keymap, so they are looked up by name. One the keymap lacks
    // is skipped, as shifting by the invalid index would be undefined. Shift is bit 0 and Caps
    // Lock bit 1, so both together make a mask of 3.
    xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
    if (index != XKB_MOD_INVALID) mask |= 1u << index;
  };
  if (shift) add(XKB_MOD_NAME_SHIFT);
  if (keys[vk::capital] & 1) add(XKB_MOD_NAME_CAPS);
  if (keys[vk::numlock] & 1) add(XKB_MOD_NAME_NUM);
  // Neither Control nor Alt is added in this case: with Control active xkbcommon would turn
  // letters into control characters. On a German layout Control, Alt and Q so give '@'.
  if (control && alt) {
    add("Mod5");  // Control with Alt is the third level (AltGr)
  } else {
    if (control) add(XKB_MOD_NAME_CTRL);
    if (alt) add(XKB_MOD_NAME_ALT);
  }
  // A separate state keeps the question from disturbing the live modifiers.
  xkb_state* scratch = xkb_state_new(keymap_);
  if (!scratch) return 0;
  xkb_layout_index_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
  // All modifiers go in as depressed, locks included, because the lookup uses the effective sum.
  // The live layout goes in as the locked one.
  xkb_state_update_mask(scratch, mask, 0, 0, 0, 0, group);
  int result = text_in_state(scratch, keycode, out);
  xkb_state_unref(scratch);
  return result;
}

// Follows the active layout, unlike base_keysym(), which stays with the first.
uint32_t XkbKeyboard::unshifted_char(uint32_t keycode) const {
  xkb_layout_index_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
  const xkb_keysym_t* syms;
  if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, group, 0, &syms) <= 0) return 0;
  uint32_t c = is_dead_key(syms[0]) ? dead_key_accent(syms[0]) : xkb_keysym_to_utf32(syms[0]);
  // Only a to z are raised: 'q' (113) becomes 'Q' (81), while an accented letter stays as it is.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  // Surrogate values are halves of a UTF-16 pair, not characters.
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  return c;
}

// For a source that reports single keys; xkbcommon works out the modifiers from presses and
// releases, so each press needs its release.
void XkbKeyboard::update_key(uint32_t keycode, bool down) {
  xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
}

// For a source that reports finished modifier state: it replaces all the components at once.
// xkbcommon expects a state to be driven this way or by update_key(), not by a mix.
void XkbKeyboard::update_mask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t depressed_group,
                              uint32_t latched_group, uint32_t locked_group) {
  xkb_state_update_mask(state_, depressed, latched, locked, depressed_group, latched_group, locked_group);
}

bool XkbKeyboard::caps_lock_on() const {
  // The call gives -1 when the keymap has no such modifier, which would read as true without the
  // comparison.
  return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
}

bool XkbKeyboard::num_lock_on() const {
  return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_LOCKED) > 0;
}

KeyboardLayout XkbKeyboard::layout() const {
  xkb_layout_index_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
  // A layout may have no name, and null must not reach the string.
  const char* name = xkb_keymap_layout_get_name(keymap_, group);
  return KeyboardLayout{name ? name : "", group};
}

}  // namespace host::win::detail
