#include "framework/fast/layers/list_dependencies.h"

#include <utility>

namespace brix::list_dependencies {

DependencySet item_template(const ReadPositions& opened) {
  DependencySet set = DependencySet::empty();
  set.global_generation = opened.global_generation;
  set.entity_generation = opened.entity_generation;
  set.updates = {opened.update_counter, opened.update_counter, {}};
  return set;
}

void open(App& app, ListLayerState& state) {
  state.dependency_scope = dependency_scope::open(app);
  state.list_dependencies = item_template(*state.dependency_scope);
}

ScopeCloser::ScopeCloser(App& app, ListLayerState& state)
    : app_(app), scope_(std::exchange(state.dependency_scope, std::nullopt)) {}

ScopeCloser::~ScopeCloser() {
  // The list's reads are its items'; each item's set is built from its own log ranges.
  if (scope_) dependency_scope::close(app_, *scope_);
}

}  // namespace brix::list_dependencies
