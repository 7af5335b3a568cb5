#pragma once
// The records that commands answer; fields in the order their JSON keys are written.
#include <cstdint>
#include <string>
#include <vector>

namespace app_lib::database {

struct Law {
    std::int64_t id = 0;
    std::string title, abbr, published, footnote;
};

struct Subdivision {
    std::int64_t id = 0;
    std::string description, title, content, footnotes;
    std::int64_t law = 0;
    std::int64_t parent = -1;
};

struct Bookmark {
    std::int64_t timestamp = 0;
    std::int64_t law = 0;
    bool is_set = false;
};

struct VisitedPage {
    std::int64_t timestamp = 0;
    std::string name, label, path, query;
};

struct Collection {
    std::int64_t id = 0;
    std::string name;
};

struct Location {
    std::string periodical, cite;
    std::int64_t law = 0;
};

struct BackendLawIndex {
    std::int64_t law = 0;
    std::string json_data;
};

struct TableStats {
    std::string name, entry_count, first_entry, last_entry;
};

struct DatabaseStats {
    std::int32_t user_version = -1;
    std::int32_t schema_version = -1;
    std::vector<TableStats> tables;
};

struct InitEventPayload {
    std::string message;
};

}  // namespace app_lib::database
