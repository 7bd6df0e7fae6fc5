#include "framework/elements/element.h"
#include "framework/layout/layout_engine.h"

namespace brix {

Size<Pixels> LayoutEngine::call_measure(ElementWindow& window, AnyElement& item, uint64_t index,
                                        Size<AvailableSpace> available, App& app) {
  return while_measuring([&] {
    // Reading the id checks first that the item's arena was not cleared.
    if (item.id()) return item.measure(available, window, app);
    ElementId list_item = ElementId::named_integer(SharedString::from_static("brix::list_item"), index);
    window.path_hashes().push(list_item);
    window.push_element_id(std::move(list_item));
    struct Pop {
      ElementWindow& window;
      ~Pop() {
        window.pop_element_id();
        window.path_hashes().pop();
      }
    } pop{window};
    return item.measure(available, window, app);
  });
}

}  // namespace brix
