#include "src/core/store/state.h"

#include <new>

#include "lib/json/json.h"
#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<State>) {
  static const json::RecordDesc desc = json::record<State>("State")
                                           .field<&State::thumb>("thumb")
                                           .field<&State::thumb_url>("thumb_url")
                                           .field<&State::channels>("channels")
                                           .field<&State::external_thumbs>("external_thumbs")
                                           .field<&State::etags>("etags")
                                           .field<&State::files>("files")
                                           .field<&State::shown>("shown")
                                           .field<&State::current>("current")
                                           .field<&State::last_refresh>("last_refresh")
                                           .field<&State::account>("account")
                                           .field<&State::custom_subscriptions>("custom_subscriptions")
                                           .field<&State::custom_catalog>("custom_catalog")
                                           .field<&State::telemetry>("telemetry");
  return desc;
}

}  // namespace kivora

namespace kivora::store {

StateSnapshot serialize_state(State& state) {
  StateSnapshot snapshot;
  snapshot.generation = ++state.generation;
  try {
    snapshot.bytes = json::json_write_compact(state);
  } catch (const std::bad_alloc&) {
    // The bytes stay empty, which the save skips; the state itself is untouched.
  }
  return snapshot;
}

}  // namespace kivora::store
