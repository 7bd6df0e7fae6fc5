#include "src/core/feed/cache_records.h"

#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<CachedChannel>) {
  static const json::RecordDesc desc = json::record<CachedChannel>("CachedChannel")
                                           .field<&CachedChannel::url, json::required>("url")
                                           .field<&CachedChannel::feed, json::required>("feed");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CachedExternalThumb>) {
  using R = CachedExternalThumb;
  static const json::RecordDesc desc = json::record<R>("CachedExternalThumb")
                                           .field<&R::url>("url")
                                           .field<&R::title>("title")
                                           .field<&R::description>("description")
                                           .field<&R::favicon>("favicon")
                                           .field<&R::feed>("feed");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CachedFile>) {
  static const json::RecordDesc desc = json::record<CachedFile>("CachedFile")
                                           .field<&CachedFile::file, json::required>("file")
                                           .field<&CachedFile::downloaded_at, json::required>("downloaded_at");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<RefreshResult>) {
  static const json::RecordDesc desc = json::record<RefreshResult>("RefreshResult")
                                           .field<&RefreshResult::at, json::required>("at")
                                           .field<&RefreshResult::ok, json::required | json::usize>("ok")
                                           .field<&RefreshResult::total, json::required | json::usize>("total");
  return desc;
}

}  // namespace kivora
