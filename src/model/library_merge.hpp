#pragma once

#include "model/library.hpp"

namespace kestrune {

/// Another process's library with this one's changes applied: what `ours` changed since `stored`, the file's content
/// when this process last read or wrote it, is applied to `theirs`, what the file holds now. An entry or a tag that
/// only the other process added stays, one that this process removed goes, and of an entry that both changed each
/// field that this process changed is this process's. Load counts add up, also of an entry that both added.
ModelLibraryData merge_library_changes(const ModelLibraryData& stored, const ModelLibraryData& ours,
                                       ModelLibraryData theirs);

}  // namespace kestrune
