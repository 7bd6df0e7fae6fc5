/*
 * Stores, finds and deletes secrets through libsecret's blocking calls, with the target as the
 * attribute that identifies an item. Storing first deletes what the target holds, so the three
 * functions together keep one item per target. Failures reported by GLib become base errors, while
 * an empty search is a successful answer without a value.
 */
#include "host/shell/secret_service.h"

#include <libsecret/secret.h>

#include <fmt/format.h>

#include "host/shell/glib_error.h"

namespace host::shell {

namespace {

// Items made before the user name was kept have only the target; lookups by target find both.
const SecretSchema kCredentialSchema = {
    "org.kivora.Credential",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Owns the search result, both the list and a reference to each item, so early returns release
// them. An empty list is a null pointer, which the free call accepts.
struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The table has no destroy functions, so it neither copies nor frees keys and values: what is
// inserted must outlive it.
struct Attributes {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  ~Attributes() { g_hash_table_unref(table); }
};

}  // namespace

// SecretNotFound from the deletion is the normal case of a first store and is passed over; another
// error ends the call before anything is written.
base::Result<void> store_secret(std::string_view target, std::string_view user, std::string_view secret) {
  // One item per target: an item stored under another user name would otherwise stay beside it.
  if (base::Result<void> removed = delete_secret(target); !removed.ok() && !removed.error().kind<SecretNotFound>())
    return removed;
  // A string_view need not end in a zero byte, which the C calls rely on.
  std::string target_text(target);
  std::string user_text(user);
  // Passing the length keeps zero bytes inside the secret, which a text call would cut off.
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
  GError* error = nullptr;
  secret_password_store_binary_sync(&kCredentialSchema, SECRET_COLLECTION_DEFAULT, target_text.c_str(), value, nullptr,
                                    &error, "target", target_text.c_str(), "user", user_text.c_str(), nullptr);
  secret_value_unref(value);
  if (error != nullptr) return take_glib_error(error);
  return {};
}

base::Result<std::optional<StoredSecret>> lookup_secret(std::string_view target) {
  std::string target_text(target);
  Attributes attributes;
  g_hash_table_insert(attributes.table, const_cast<char*>("target"), target_text.data());
  GError* error = nullptr;
  ItemList found;
  // Loading the secrets with the search is what lets secret_item_get_secret answer below. Without
  // SECRET_SEARCH_ALL at most one match comes back, hence only the first list element is used.
  found.items = secret_service_search_sync(
      nullptr, &kCredentialSchema, attributes.table,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_UNLOCK), nullptr, &error);
  if (error != nullptr) return take_glib_error(error);
  if (found.items == nullptr) return std::optional<StoredSecret>();
  auto* item = static_cast<SecretItem*>(found.items->data);
  SecretValue* value = secret_item_get_secret(item);
  if (value == nullptr) return base::Error(fmt::format("the keyring did not hand out the secret of {}", target));
  StoredSecret stored;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Copied before the unref, since `bytes` belongs to `value`.
  stored.secret.assign(bytes, length);
  secret_value_unref(value);
  GHashTable* item_attributes = secret_item_get_attributes(item);
  // An item without this attribute leaves the user name empty rather than failing.
  if (const auto* user = static_cast<const char*>(g_hash_table_lookup(item_attributes, "user"))) stored.user = user;
  g_hash_table_unref(item_attributes);
  return std::optional<StoredSecret>(std::move(stored));
}

base::Result<void> delete_secret(std::string_view target) {
  std::string target_text(target);
  GError* error = nullptr;
  // False without an error means that nothing matched; that case gets its own error kind, so
  // callers can tell it from a failing keyring.
  gboolean removed =
      secret_password_clear_sync(&kCredentialSchema, nullptr, &error, "target", target_text.c_str(), nullptr);
  if (error != nullptr) return take_glib_error(error);
  if (!removed) return base::Error::with_kind(SecretNotFound{}, fmt::format("no secret is stored for {}", target));
  return {};
}

}  // namespace host::shell
