#pragma once

#include <memory>

namespace brix {

class AppCell;

// Through which platform code on a thread asks whether that thread's App is busy, without
// holding the App or knowing where it lives.
namespace app_borrow {

// Makes the App this thread's; replaces an earlier one.
void set_current_app(const std::shared_ptr<AppCell>& cell);

// True while this thread's App lives and is borrowed.
bool app_is_borrowed();

}  // namespace app_borrow
}  // namespace brix
