#pragma once
// Builds synthetic resource databases for tests and benchmarks, with plain sqlite3 calls.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fixture {

struct blob {
    std::string bytes;
};
using cell = std::variant<std::nullptr_t, std::int64_t, double, std::string, blob>;

/// A plain sqlite3 connection on a file, closed on destruction.
class database {
public:
    explicit database(const std::filesystem::path& file);
    database(const database&) = delete;
    database& operator=(const database&) = delete;
    ~database();

    void exec(const std::string& sql);
    /// INSERT INTO `table` VALUES (...) with the cells bound in order.
    void insert(const std::string& table, const std::vector<cell>& row);
    /// First column of the first row of `sql` as text ("" when none, "NULL" for null).
    [[nodiscard]] std::string scalar(const std::string& sql);
    [[nodiscard]] sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

/// A resource database with the tables the core reads; `user_version` becomes the
/// DatabaseDependency row for 'user' unless empty.
class resource_db : public database {
public:
    /// `loose` columns take values of any kind; `typed` ones are declared like the shipped file's.
    enum class columns { loose, typed };
    explicit resource_db(const std::filesystem::path& file, std::optional<std::int64_t> user_version = 4,
                         columns kind = columns::loose);

    void law(std::int64_t id, cell title, cell abbr, cell published = std::string("BGBl. I S. 1"),
             cell footnote = std::string(""));
    void subdivision(std::int64_t id, std::int64_t law, std::int64_t parent, cell content = std::string("<P>x</P>"),
                     cell description = std::string("§ 1"), cell title = std::string("T"),
                     cell footnotes = std::string(""));
    void collection(std::int64_t id, const std::string& name);
    void law_collection(std::int64_t law, std::int64_t collection);
    void location(const std::string& periodical, const std::string& cite, std::int64_t law);
    void index(std::int64_t law, cell json_data);
};

/// A synthetic law library: `laws` laws, law 1 with `subdivisions` subdivisions, collections,
/// locations and indexes; padded with filler rows up to about `file_bytes` when given.
void build_library(const std::filesystem::path& file, int laws, int subdivisions, std::size_t file_bytes = 0);

}  // namespace fixture
