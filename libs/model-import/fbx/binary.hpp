#pragma once

#include <memory>

#include "base/byte_reader.hpp"
#include "model-import/fbx/budget.hpp"
#include "model-import/fbx/node.hpp"

namespace kestrune::fbx {

inline constexpr std::string_view fbx_magic{"Kaydara FBX Binary  \0\x1A\0", 23};
inline constexpr std::string_view big_endian_fbx_magic{"Kaydara FBX Binary  \0\x1A\1", 23};

/// The version in the header. Nothing when the magic is not there or the file ends before the version does.
std::optional<std::uint32_t> read_fbx_version(ByteSpan file);

/// Reads the top-level records of a file one after another.
class FbxCursor {
public:
    enum class UnknownTypes { Refuse, Keep };

    /// `version` is what `read_fbx_version` found in the file.
    FbxCursor(ByteSpan file, std::uint32_t version, UnknownTypes unknown_types = UnknownTypes::Refuse);

    /// The next record with all that is nested in it, its arrays still undecoded. Nothing after the last one.
    Result<std::optional<FbxNode>> next();

    /// The arrays of the records read since the last call. Their records own them.
    std::vector<FbxArray*> take_arrays() { return std::exchange(arrays_, {}); }

private:
    Result<std::optional<FbxNode>> read_fbx_node(std::size_t depth);
    Result<std::uint64_t> read_header_field();
    Result<FbxProperty> read_property();
    Result<FbxProperty> read_fbx_array(char type);

    ByteReader in_;
    bool wide_headers_;
    UnknownTypes unknown_types_;
    std::vector<FbxArray*> arrays_;
};

/// Valid as long as the file's bytes are, or for good once `keep_own_bytes` has run.
struct FbxDocument {
    /// Its children are the top-level records.
    FbxNode root;
    std::uint32_t version = 0;
    /// The names, texts and raw data of the tree, where it holds them itself.
    std::unique_ptr<std::byte[]> own_bytes;
};

/// What a tree keeps of its file as it is read.
enum class DocumentForm {
    /// Every array as the file stores it, and the file's bytes as they were.
    AsStored,
    /// Real arrays as floats ('f'), which is all that an import reads of them, and the memory of each array's stored
    /// bytes handed back to the system once the array is decoded, so that the file and its decoded arrays do not stand
    /// together. The arrays of a mesh's edges, which an import never reads, stay empty. Only for a file that nothing
    /// reads afterwards but the tree's names, texts and raw data.
    ForImport,
};

/// The whole tree, with every array decoded.
Result<FbxDocument> read_fbx_document(ByteSpan file, std::uint32_t version, ExpansionBudget& budget,
                                      DocumentForm form = DocumentForm::AsStored);

/// Copies the names, texts and raw data of the tree out of the file and forgets what its arrays were decoded from, so
/// that the file need not be kept while the tree is read: the file is mostly its compressed arrays.
void keep_own_bytes(FbxDocument& document);

}  // namespace kestrune::fbx
