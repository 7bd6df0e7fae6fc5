#pragma once

#include <cstdint>

#include "host/win/types.h"

// Message numbers and their parameters. The numbers are the classic desktop ones, so that
// code that compares or offsets them ("user + 2", "app + 7", a low word of 0x0202) keeps
// its meaning.
namespace host::win::msg {

inline constexpr uint32_t null = 0x0000;
inline constexpr uint32_t create = 0x0001;
inline constexpr uint32_t destroy = 0x0002;
inline constexpr uint32_t move = 0x0003;              // lparam: client origin, screen coordinates
inline constexpr uint32_t size = 0x0005;              // wparam: size_*; lparam: client size
inline constexpr uint32_t activate = 0x0006;          // wparam: active / inactive
inline constexpr uint32_t set_focus = 0x0007;
inline constexpr uint32_t kill_focus = 0x0008;
inline constexpr uint32_t paint = 0x000F;
inline constexpr uint32_t close = 0x0010;
inline constexpr uint32_t query_end_session = 0x0011;
inline constexpr uint32_t quit = 0x0012;              // wparam: exit code
inline constexpr uint32_t end_session = 0x0016;       // wparam: 1 when the session is ending
inline constexpr uint32_t show_window = 0x0018;       // wparam: 1 shown, 0 hidden
inline constexpr uint32_t setting_change = 0x001A;    // wparam: which setting (setting_*)
inline constexpr uint32_t set_cursor = 0x0020;        // lparam: hit-test code, mouse message << 16
inline constexpr uint32_t mouse_activate = 0x0021;
inline constexpr uint32_t get_min_max_info = 0x0024;  // lparam: MinMaxInfo*
inline constexpr uint32_t get_object = 0x003D;      // lparam: the object asked for (object_id_*)
inline constexpr uint32_t input_lang_change = 0x0051;
inline constexpr uint32_t display_change = 0x007E;
inline constexpr uint32_t nc_create = 0x0081;         // lparam: const CreateInfo*; 0 refuses
inline constexpr uint32_t nc_destroy = 0x0082;
inline constexpr uint32_t nc_calc_size = 0x0083;
inline constexpr uint32_t nc_hit_test = 0x0084;       // lparam: screen point; answers a hit_ code
inline constexpr uint32_t nc_mouse_move = 0x00A0;    // wparam: hit-test code; lparam: screen point
inline constexpr uint32_t nc_left_button_down = 0x00A1;
inline constexpr uint32_t nc_left_button_up = 0x00A2;
inline constexpr uint32_t nc_left_button_double_click = 0x00A3;
inline constexpr uint32_t nc_right_button_down = 0x00A4;
inline constexpr uint32_t nc_right_button_up = 0x00A5;
inline constexpr uint32_t nc_middle_button_down = 0x00A7;
inline constexpr uint32_t nc_middle_button_up = 0x00A8;
inline constexpr uint32_t key_down = 0x0100;          // wparam: virtual key; lparam: key_lparam
inline constexpr uint32_t key_up = 0x0101;
inline constexpr uint32_t character = 0x0102;         // wparam: one UTF-16 unit
inline constexpr uint32_t sys_key_down = 0x0104;      // key_down while Alt is held (or F10)
inline constexpr uint32_t sys_key_up = 0x0105;
inline constexpr uint32_t ime_start_composition = 0x010D;
inline constexpr uint32_t ime_end_composition = 0x010E;
inline constexpr uint32_t ime_composition = 0x010F;  // lparam: the gcs_ flags of what changed
inline constexpr uint32_t sys_character = 0x0106;
inline constexpr uint32_t timer = 0x0113;             // wparam: timer id
inline constexpr uint32_t mouse_move = 0x0200;        // wparam: mk_* flags; lparam: client point
inline constexpr uint32_t left_button_down = 0x0201;
inline constexpr uint32_t left_button_up = 0x0202;
inline constexpr uint32_t right_button_down = 0x0204;
inline constexpr uint32_t right_button_up = 0x0205;
inline constexpr uint32_t middle_button_down = 0x0207;
inline constexpr uint32_t middle_button_up = 0x0208;
inline constexpr uint32_t mouse_wheel = 0x020A;       // wparam high word: signed delta; lparam: screen point
inline constexpr uint32_t x_button_down = 0x020B;     // wparam high word: x_button_back / x_button_forward
inline constexpr uint32_t x_button_up = 0x020C;
inline constexpr uint32_t mouse_hwheel = 0x020E;
inline constexpr uint32_t pointer_update = 0x0245;     // wparam low word: pointer id (host/win/touchpad.h)
inline constexpr uint32_t pointer_down = 0x0246;       // a touch lands (host/win/touch_screen.h)
inline constexpr uint32_t pointer_up = 0x0247;         // wparam low word: pointer id
inline constexpr uint32_t pointer_hit_test = 0x0250;   // wparam low word: pointer id of a new contact
inline constexpr uint32_t power_broadcast = 0x0218;    // wparam: power_*; lparam: const PowerSetting* or 0
inline constexpr uint32_t enter_menu_loop = 0x0211;
inline constexpr uint32_t exit_menu_loop = 0x0212;
inline constexpr uint32_t enter_size_move = 0x0231;
inline constexpr uint32_t exit_size_move = 0x0232;
inline constexpr uint32_t nc_mouse_leave = 0x02A2;
inline constexpr uint32_t mouse_leave = 0x02A3;
inline constexpr uint32_t dpi_changed = 0x02E0;       // wparam: dpi in both words; lparam: const Rect* suggested
inline constexpr uint32_t user = 0x0400;              // first private message of a window class
inline constexpr uint32_t app = 0x8000;               // first private message of the application

// size
inline constexpr uint64_t size_restored = 0;
inline constexpr uint64_t size_minimized = 1;
inline constexpr uint64_t size_maximized = 2;
// activate
inline constexpr uint64_t inactive = 0;
inline constexpr uint64_t active = 1;
// setting_change
inline constexpr uint64_t setting_double_click_width = 0x1D;
inline constexpr uint64_t setting_double_click_height = 0x1E;
inline constexpr uint64_t setting_double_click_time = 0x20;
inline constexpr uint64_t setting_work_area = 0x2F;
inline constexpr uint64_t setting_wheel_scroll_lines = 0x69;
inline constexpr uint64_t setting_wheel_scroll_chars = 0x6D;
// mouse_activate
inline constexpr int64_t mouse_activate_activate = 1;
// get_object: the root of the window's accessibility tree. Any other object only lets the
// window serve the questions assistive tools have queued.
inline constexpr int64_t object_id_root = -25;
// power_broadcast
inline constexpr uint64_t power_suspend = 0x0004;
inline constexpr uint64_t power_resume_automatic = 0x0012;
inline constexpr uint64_t power_setting_change = 0x8013;
// nc_hit_test answers; set_cursor carries one in its lparam's low word
inline constexpr int64_t hit_nowhere = 0;
inline constexpr int64_t hit_client = 1;
inline constexpr int64_t hit_caption = 2;
inline constexpr int64_t hit_min_button = 8;
inline constexpr int64_t hit_max_button = 9;
inline constexpr int64_t hit_left = 10;  // the borders run from hit_left to hit_bottom_right
inline constexpr int64_t hit_right = 11;
inline constexpr int64_t hit_top = 12;
inline constexpr int64_t hit_top_left = 13;
inline constexpr int64_t hit_top_right = 14;
inline constexpr int64_t hit_bottom = 15;
inline constexpr int64_t hit_bottom_left = 16;
inline constexpr int64_t hit_bottom_right = 17;
inline constexpr int64_t hit_close = 20;
// mouse key flags
inline constexpr uint64_t mk_left = 0x0001;
inline constexpr uint64_t mk_right = 0x0002;
inline constexpr uint64_t mk_shift = 0x0004;
inline constexpr uint64_t mk_control = 0x0008;
inline constexpr uint64_t mk_middle = 0x0010;
inline constexpr uint64_t mk_x_back = 0x0020;
inline constexpr uint64_t mk_x_forward = 0x0040;
// x buttons
inline constexpr uint64_t x_button_back = 1;
inline constexpr uint64_t x_button_forward = 2;
// one notch of the wheel
inline constexpr int wheel_notch = 120;

// The least and (unless zero) greatest size the user may give a window by dragging its
// edges, window rectangle in device pixels.
struct MinMaxInfo {
  Point min_track_size{};
  Point max_track_size{};
};

// Two signed 16-bit values in one lparam, x in the low word.
inline constexpr int64_t pack_point(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}
inline constexpr int32_t point_x(int64_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
inline constexpr int32_t point_y(int64_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }
inline constexpr Point unpack_point(int64_t lparam) { return {point_x(lparam), point_y(lparam)}; }

inline constexpr uint16_t low_word(uint64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t high_word(uint64_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

// The lparam of a key message: repeat count 1, the scan code in bits 16-23, the previous
// key state in bit 30 (1 for an auto-repeat) and the transition in bit 31 (1 on release).
inline constexpr int64_t key_lparam(uint32_t scan_code, bool was_down, bool releasing) {
  return static_cast<int64_t>(1u | ((scan_code & 0xFF) << 16) | (was_down ? 1u << 30 : 0u) |
                              (releasing ? 1u << 31 : 0u));
}
inline constexpr uint32_t key_scan_code(int64_t lparam) { return static_cast<uint32_t>((lparam >> 16) & 0xFF); }
inline constexpr bool key_was_down(int64_t lparam) { return (lparam >> 30) & 1; }

}  // namespace host::win::msg
