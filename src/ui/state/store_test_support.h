#pragma once

// A shared context over real files (config.json and state.json in a folder of the test), a
// signed-out account, and the coordinator's channel kept by the test, which reads what the
// store's setters sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "lib/json/json.h"
#include "src/app/app_shared.h"
#include "src/app/coordinator_test_support.h"
#include "src/runtime/runtime.h"
#include "src/service/account/account_test_support.h"

namespace kivora::ui::state::testing {

// A command as its bytes: the code, then its argument (the change's kind, an address's or an
// item key's text, a subscription's wanted state as one byte and its id as eight, lowest first;
// the pointer over the widget as one byte).
inline std::vector<uint8_t> command_bytes(const app::AppCommand& command) {
  std::vector<uint8_t> bytes{command.code()};
  auto add_id = [&](int64_t id) {
    for (int shift = 0; shift < 64; shift += 8)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(id) >> shift));
  };
  if (const auto* expanded = std::get_if<app::command::WidgetExpanded>(&command.value)) {
    bytes.push_back(expanded->expanded ? 1 : 0);
  } else if (const auto* changed = std::get_if<app::command::ConfigChanged>(&command.value)) {
    bytes.push_back(static_cast<uint8_t>(changed->kind));
  } else if (const auto* import = std::get_if<app::command::ImportFeed>(&command.value)) {
    bytes.insert(bytes.end(), import->address.begin(), import->address.end());
  } else if (const auto* show = std::get_if<app::command::ShowWallpaper>(&command.value)) {
    bytes.insert(bytes.end(), show->key.begin(), show->key.end());
  } else if (const auto* enable = std::get_if<app::command::SetCustomSubscriptionEnabled>(&command.value)) {
    bytes.push_back(enable->enabled ? 1 : 0);
    add_id(enable->id);
  } else if (const auto* remove = std::get_if<app::command::DeleteCustomSubscription>(&command.value)) {
    add_id(remove->id);
  }
  return bytes;
}

// A value of a saved file as compact JSON, for comparing with the expected text.
inline std::string compact(const json::JsonValue& value) {
  switch (value.kind()) {
    case json::Kind::null:
      return "null";
    case json::Kind::boolean:
      return value.as_bool() ? "true" : "false";
    case json::Kind::number: {
      const json::Number& n = value.as_number();
      if (n.form == json::Number::Form::u64) return std::to_string(n.u);
      if (n.form == json::Number::Form::i64) return std::to_string(n.i);
      return fmt::format("{}", n.f);
    }
    case json::Kind::string:
      return "\"" + value.as_string() + "\"";
    case json::Kind::array: {
      std::string text = "[";
      for (const json::JsonValue& item : value.as_array()) text += (text.size() > 1 ? "," : "") + compact(item);
      return text + "]";
    }
    case json::Kind::object: {
      std::string text = "{";
      for (const json::JsonMember& member : value.as_object()) {
        text += (text.size() > 1 ? ",\"" : "\"") + member.key + "\":" + compact(member.value);
      }
      return text + "}";
    }
  }
  return "";
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drain_ui();
    rt::RuntimeOptions options;
    options.blocking_threads = 1;
    auto made = rt::Runtime::create(std::move(options));
    ASSERT_TRUE(made.ok());
    runtime = std::move(made).take();
    auto clients_made =
        account::new_account_client(6, "http://127.0.0.1:9",
                                    std::make_unique<account::testing::MemorySessionStore>(
                                        std::make_shared<account::testing::MemorySessionStore::Contents>()));
    ASSERT_TRUE(clients_made.ok());
    clients.emplace(std::move(clients_made).take());
  }

  void TearDown() override {
    shared.reset();
    clients.reset();
    runtime->shutdown();
  }

  // The shared context over `config` and `state`.
  app::AppShared& start() {
    auto [sender, receiver] = app::AppCommand::channel();
    commands.emplace(std::move(receiver));
    shared = std::make_shared<app::AppShared>(app::AppSharedParts{
        .runtime = runtime->handle(),
        .state = state,
        .config = config,
        .commands = std::move(sender),
        .account_client = clients->net,
        .account = clients->account,
        .http_client = clients->net.client,
        .launched_at_login = false,
        .files = {.config_file = config_file(),
                  .cache_dir = files.path() / "cache",
                  .state_save = std::make_shared<store::SaveLock>(state_file())},
        .services = {},
    });
    return *shared;
  }

  std::filesystem::path config_file() const { return files.path() / "config.json"; }
  std::filesystem::path state_file() const { return files.path() / "state.json"; }

  // What reached the coordinator's channel since the last call, byte for byte.
  std::vector<std::vector<uint8_t>> sent() {
    std::vector<std::vector<uint8_t>> all;
    while (std::optional<app::AppCommand> command = commands->try_recv()) all.push_back(command_bytes(*command));
    return all;
  }

  // The value config.json holds for the key, as compact JSON; "(absent)" without the file or
  // the key.
  std::string saved(std::string_view key) const { return saved_in(config_file(), key); }

  // The same of state.json once its save (on the blocking pool) has written it.
  std::string saved_state(std::string_view key) const {
    app::testing::eventually([&] { return std::filesystem::exists(state_file()); }, "state.json");
    return saved_in(state_file(), key);
  }

  // Runs what was posted to the UI thread so far.
  app::testing::RecordingUi& ui() {
    run_ui_messages(ui_messages);
    return ui_messages;
  }

  Config config = app::testing::english_config();
  State state;
  std::shared_ptr<app::AppShared> shared;

 private:
  static void run_ui_messages(app::testing::RecordingUi& ui) {
    while (auto message = app::testing::bridge().try_recv()) (*message)(ui);
  }
  static void drain_ui() {
    app::testing::RecordingUi ignored;
    run_ui_messages(ignored);
  }

  static std::string saved_in(const std::filesystem::path& file, std::string_view key) {
    auto parsed = json::json_parse_value(base::testing::read_file(file));
    if (!parsed.ok()) return "(absent)";
    const json::JsonValue* value = parsed->find(key);
    return value ? compact(*value) : "(absent)";
  }

  base::testing::TempDir files;
  std::unique_ptr<rt::Runtime> runtime;
  std::optional<account::AccountClients> clients;
  std::optional<rt::Receiver<app::AppCommand>> commands;
  app::testing::RecordingUi ui_messages;
};

}  // namespace kivora::ui::state::testing
