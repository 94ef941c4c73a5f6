#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Reads values out of one JSON reply by paths such as "result.data[3].name". Texts in
// and out are GBK. A reader belongs to one thread; each parse replaces the document.
class JsonReader
{
  public:
    JsonReader();
    ~JsonReader();
    JsonReader(JsonReader&&) noexcept;
    JsonReader& operator=(JsonReader&&) noexcept;

    // The document becomes an empty object.
    void Init();
    // Parses the GBK text as one JSON value; false (and nothing to read) when it is not
    // JSON, is null, or nests deeper or holds more values than any reply of the service
    // (a few hundred levels, half a million values), which would cost gigabytes to build.
    bool Parse(std::string_view text);
    // The value at the path as text: strings as they are, numbers in their shortest form
    // (15 significant digits), true "-1", false "0"; "" for null, objects, arrays and
    // paths that lead nowhere.
    std::string GetText(std::string_view path) const;
    // Members of the object or elements of the array at the path (empty: the document);
    // 0 for anything else.
    int Count(std::string_view path) const;
    // Releases the document.
    void Free();

  private:
    std::unique_ptr<nlohmann::json> m_document; // null: nothing
};

// Prepares a newly made reader: its document becomes an empty object.
void InitJsonReader(JsonReader& reader);
