#pragma once

/// The output archive of the state document: cereal's serialize functions written as JSON,
/// four spaces per level, with every float widened to double and written in its shortest
/// round-trip form. The text is built in memory; nothing reaches a stream until the caller
/// takes it, so a failing stream can never interrupt the archive halfway.
///
/// Documents read back with cereal's `cereal::JSONInputArchive` and the same serialize functions.

// cereal's JSON header configures RapidJSON (throwing assertions, NaN and infinity allowed)
// before including it; include it first so that this file sees the same configuration.
#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <stack>
#include <string>
#include <type_traits>

namespace korvanta::states {

/// Writes `value` in the shortest form that reads back to the same double, always with a
/// decimal point or an exponent ("100.0", "0.0010000000474974513", "1e+21"). NaN and the
/// infinities, which JSON lacks, are written "NaN", "Infinity" and "-Infinity", the forms
/// cereal's input archive accepts.
std::string format_document_number(double value);

class DocumentOutputArchive : public cereal::OutputArchive<DocumentOutputArchive>,
                              public cereal::traits::TextArchive {
public:
    DocumentOutputArchive();
    DocumentOutputArchive(const DocumentOutputArchive&) = delete;
    DocumentOutputArchive& operator=(const DocumentOutputArchive&) = delete;

    /// Closes the root object and returns the document; nothing may be archived afterwards.
    /// The document ends with the root's closing brace, without a newline.
    std::string finish();

    /// @name Node handling used by the archive's prologue and epilogue functions
    /// @{
    void start_node();
    void finish_node();
    void set_next_name(const char* name) noexcept { next_name_ = name; }
    void make_array();
    /// Opens the pending object or array and writes the key of the next value.
    void write_name();
    /// @}

    void save_value(const std::string& text);
    void save_value(const char* text);
    void save_value(std::nullptr_t);

    template <typename T>
        requires std::is_arithmetic_v<T>
    void save_value(T value) {
        if constexpr (std::is_same_v<T, bool>) {
            writer_.Bool(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            save_number(static_cast<double>(value));
        } else if constexpr (std::is_signed_v<T>) {
            writer_.Int64(static_cast<std::int64_t>(value));
        } else {
            writer_.Uint64(static_cast<std::uint64_t>(value));
        }
    }

private:
    enum class NodeType { start_object, in_object, start_array, in_array };

    void save_number(double value);

    rapidjson::StringBuffer buffer_;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer_;
    const char* next_name_ = nullptr;
    std::stack<std::uint32_t> name_counters_;  // names "value0", "value1", ... of unnamed values
    std::stack<NodeType> nodes_;
    bool finished_ = false;
};

// Prologue and epilogue: objects and arrays open and close a node; plain values only write
// their key. Name-value pairs and size tags only prepare the next node.

template <typename T>
void prologue(DocumentOutputArchive&, const cereal::NameValuePair<T>&) {}
template <typename T>
void epilogue(DocumentOutputArchive&, const cereal::NameValuePair<T>&) {}

template <typename T>
void prologue(DocumentOutputArchive& archive, const cereal::SizeTag<T>&) {
    archive.make_array();
}
template <typename T>
void epilogue(DocumentOutputArchive&, const cereal::SizeTag<T>&) {}

template <typename T>
concept DocumentNode =
    !std::is_arithmetic_v<T> &&
    !cereal::traits::has_minimal_base_class_serialization<T, cereal::traits::has_minimal_output_serialization,
                                                          DocumentOutputArchive>::value &&
    !cereal::traits::has_minimal_output_serialization<T, DocumentOutputArchive>::value;

template <DocumentNode T>
void prologue(DocumentOutputArchive& archive, const T&) {
    archive.start_node();
}
template <DocumentNode T>
void epilogue(DocumentOutputArchive& archive, const T&) {
    archive.finish_node();
}

template <typename T>
    requires std::is_arithmetic_v<T>
void prologue(DocumentOutputArchive& archive, const T&) {
    archive.write_name();
}
template <typename T>
    requires std::is_arithmetic_v<T>
void epilogue(DocumentOutputArchive&, const T&) {}

inline void prologue(DocumentOutputArchive& archive, const std::string&) { archive.write_name(); }
inline void epilogue(DocumentOutputArchive&, const std::string&) {}
inline void prologue(DocumentOutputArchive& archive, const std::nullptr_t&) { archive.write_name(); }
inline void epilogue(DocumentOutputArchive&, const std::nullptr_t&) {}

template <typename T>
void CEREAL_SAVE_FUNCTION_NAME(DocumentOutputArchive& archive, const cereal::NameValuePair<T>& pair) {
    archive.set_next_name(pair.name);
    archive(pair.value);
}

template <typename T>
    requires std::is_arithmetic_v<T>
void CEREAL_SAVE_FUNCTION_NAME(DocumentOutputArchive& archive, const T& value) {
    archive.save_value(value);
}

inline void CEREAL_SAVE_FUNCTION_NAME(DocumentOutputArchive& archive, const std::string& text) {
    archive.save_value(text);
}
inline void CEREAL_SAVE_FUNCTION_NAME(DocumentOutputArchive& archive, const std::nullptr_t&) {
    archive.save_value(nullptr);
}

// Arrays write no size: the number of elements is the size.
template <typename T>
void CEREAL_SAVE_FUNCTION_NAME(DocumentOutputArchive&, const cereal::SizeTag<T>&) {}

}  // namespace korvanta::states
