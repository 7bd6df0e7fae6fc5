#pragma once

namespace kivora::app {
struct UiSnapshot;
}

namespace settings_render {

// What the Feeds page's pictures show: one imported bundle of two designers (so that it opens
// expanded with its designer chips and channel grid), an RSS feed, a JSON channel that is
// switched off, and the last import's message.
void add_feeds_sample(kivora::app::UiSnapshot& snapshot);

}  // namespace settings_render
