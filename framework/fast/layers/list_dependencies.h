#pragma once

#include <optional>

#include "framework/fast/dependencies.h"
#include "framework/fast/layers/list_layer_state.h"

namespace brix {

class App;

// The dependency scope a list layer opens for one frame's prepaint, and the set its items'
// dependencies start from.
namespace list_dependencies {

// What every item's set starts from: the change counters as they stood when the list's
// scope opened, so that only changes made after the list began make an item stale.
DependencySet item_template(const ReadPositions& opened);

// Opens the list's scope into the state, with its template.
void open(App& app, ListLayerState& state);

// Closes the list's scope on every way out of the list's prepaint, also when the state is
// dropped first: scopes nest strictly, and one left open would take the enclosing view's
// reads and keep the read logs growing.
class ScopeCloser {
 public:
  ScopeCloser(App& app, ListLayerState& state);
  ~ScopeCloser();
  ScopeCloser(const ScopeCloser&) = delete;
  ScopeCloser& operator=(const ScopeCloser&) = delete;

 private:
  App& app_;
  std::optional<ReadPositions> scope_;
};

}  // namespace list_dependencies

}  // namespace brix
