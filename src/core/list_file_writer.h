#pragma once

// Writes auction list files with the current schemas. Record writers are shared with the
// drag-and-drop data, which carries the same records.

#include <filesystem>

#include "core/archive_writer.h"
#include "core/list_file_format.h"

namespace sorvikan::core {

class AucItem;
class CVeltoDoc;
class GroupList;
class LabelTable;
class Person;
class PersonList;
class SecretProtector;

void writeAuctionRecord(ArchiveWriter& out, const AucItem& item);
void writePersonRecord(ArchiveWriter& out, const Person& person);
void writePersonList(ArchiveWriter& out, const PersonList& list);
void writeLabelTable(ArchiveWriter& out, const LabelTable& labels);
void writeGroupList(ArchiveWriter& out, const GroupList& groups);

// The whole document; the password is stored only in the protector's form.
ListFileResult writeListFile(const CVeltoDoc& doc, ArchiveWriter& out, SecretProtector& protector);
// Replaces the file at path only when the whole document was written and synced; any failure
// leaves the previous file as it was. Clears the document's modified flag on success.
ListFileResult saveListFile(CVeltoDoc& doc, const std::filesystem::path& path,
                            SecretProtector& protector);

}  // namespace sorvikan::core
