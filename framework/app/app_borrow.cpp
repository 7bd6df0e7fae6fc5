#include "framework/app/app_borrow.h"

#include "framework/app/app.h"  // the cell owns the App: its end needs the whole type
#include "framework/app/app_cell.h"

namespace brix::app_borrow {

namespace {

std::weak_ptr<AppCell>& current_app() {
  thread_local std::weak_ptr<AppCell> app;
  return app;
}

}  // namespace

void set_current_app(const std::shared_ptr<AppCell>& cell) { current_app() = cell; }

bool app_is_borrowed() {
  std::shared_ptr<AppCell> cell = current_app().lock();
  return cell && cell->is_borrowed();
}

}  // namespace brix::app_borrow
