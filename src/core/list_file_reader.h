#pragma once

// Reads auction list files of every schema up to the current one. Record readers are shared
// with the drag-and-drop data, which carries the same records.

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/archive_reader.h"
#include "core/list_file_format.h"

namespace sorvikan::core {

class AucItem;
class CVeltoDoc;
class GroupList;
class LabelTable;
class Person;
class PersonList;
class SecretProtector;

// Fills an item (made by AuctionList::create) from an auction record of any schema; the
// references take their keys after all fields are read. Failures are left in the reader.
void readAuctionRecord(ArchiveReader& in, AucItem& item);
// nullptr when the record could not be read.
std::unique_ptr<Person> readPersonRecord(ArchiveReader& in);
// A person list record; duplicates keep the first person of their ID.
void readPersonList(ArchiveReader& in, PersonList& list);
// Replaces the table with the labels read.
void readLabelTable(ArchiveReader& in, LabelTable& labels);
// Merges the groups read by name and sets or clears the current group.
void readGroupList(ArchiveReader& in, GroupList& groups);

// Replaces the document's contents with the file's. On failure the document is left cleared
// and its account untouched. protector opens the stored password; without one, or when it
// cannot, the stored text is taken as the password (as older writers stored it in clear).
ListFileResult readListFile(CVeltoDoc& doc, std::string_view data, SecretProtector* protector);
ListFileResult loadListFile(CVeltoDoc& doc, const std::filesystem::path& path,
                            SecretProtector* protector);

}  // namespace sorvikan::core
