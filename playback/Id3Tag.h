#pragma once

#include <filesystem>
#include <string>

// The fields of an MP3 file's ID3 tag that the program reads and writes: GBK texts, empty
// when absent, and the cover picture's bytes.
struct Id3Tag
{
    std::string artist;
    std::string title;
    std::string album;
    std::string copyright;
    std::string comment;
    std::string track;
    std::string encoder;
    std::string genre;
    std::string lyrics;
    std::string year;
    std::string url;
    std::string composer;
    std::string picture;

    bool operator==(const Id3Tag&) const = default;
};

// Reads the tag of the file into tag: true when the file opens and begins with "ID3" (its
// frames have been read); false, with tag unchanged, otherwise.
bool ReadId3Tag(const std::filesystem::path& file, Id3Tag& tag);

// Puts a new version 2.3 tag made from the record at the start of the file, in place of the old
// tag. The old frames stay as they were where the record holds their field as it reads from
// them, and so do frames of kinds the record has no field for (a version 2.4 tag's converted).
// True when written; false, with the file unchanged, when it is missing, cannot be opened for
// reading and writing, or its old tag is broken.
bool WriteId3Tag(const std::filesystem::path& file, const Id3Tag& tag);
