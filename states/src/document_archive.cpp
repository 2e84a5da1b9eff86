/*
 * Turns serialized values into indented JSON text held in memory. Two stacks move in step: one
 * holds the state of each open node, the other its counter for unnamed values. A node's opening
 * bracket is held back until its first value or its end, because until then `make_array` can still
 * turn it into an array. `finish` closes the root node and hands over the text.
 */
#include "korvanta/states/document_archive.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace korvanta::states {

std::string format_document_number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    // Shortest round-trip digits, the closest of them on ties.
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error != std::errc{}) throw std::runtime_error("number could not be formatted");
    std::string text(digits, end);
    // Keeps a whole number recognisable as floating point: 5 comes out of `to_chars` as "5" and
    // becomes "5.0", while "1e+30" already has an exponent and stays.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

DocumentOutputArchive::DocumentOutputArchive()
    : cereal::OutputArchive<DocumentOutputArchive>(this), writer_(buffer_) {
    writer_.SetIndent(' ', 4);
    name_counters_.push(0);
    nodes_.push(NodeType::start_object);
}

std::string DocumentOutputArchive::finish() {
    // A second call would close a root node that has already been popped.
    if (finished_) throw std::logic_error("state document finished twice");
    finished_ = true;
    // The root node: an empty archive still gives an object.
    finish_node();
    return std::string(buffer_.GetString(), buffer_.GetSize());
}

void DocumentOutputArchive::start_node() {
    // The name belongs to the parent, so it is written before the new node is pushed.
    write_name();
    nodes_.push(NodeType::start_object);
    name_counters_.push(0);
}

void DocumentOutputArchive::finish_node() {
    // A node that received no value is opened here, so it still appears as {} or [].
    switch (nodes_.top()) {
        case NodeType::start_array:
            writer_.StartArray();
            [[fallthrough]];
        case NodeType::in_array:
            writer_.EndArray();
            break;
        case NodeType::start_object:
            writer_.StartObject();
            [[fallthrough]];
        case NodeType::in_object:
            writer_.EndObject();
            break;
    }
    nodes_.pop();
    name_counters_.pop();
}

// Only relabels the node on top, so it must come before that node's first value, which fixes the
// bracket.
void DocumentOutputArchive::make_array() { nodes_.top() = NodeType::start_array; }

void DocumentOutputArchive::write_name() {
    NodeType& node = nodes_.top();
    if (node == NodeType::start_array) {
        writer_.StartArray();
        node = NodeType::in_array;
    } else if (node == NodeType::start_object) {
        writer_.StartObject();
        node = NodeType::in_object;
    }
    if (node == NodeType::in_array) return;  // array elements have no key

    if (next_name_ == nullptr) {
        // Unnamed members are numbered per node: "value0", then "value1".
        save_value("value" + std::to_string(name_counters_.top()++));
    } else {
        save_value(next_name_);
        // A name serves one value; left set, it would label the next one too.
        next_name_ = nullptr;
    }
}

void DocumentOutputArchive::save_value(const std::string& text) {
    writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void DocumentOutputArchive::save_value(const char* text) { writer_.String(text); }

void DocumentOutputArchive::save_value(std::nullptr_t) { writer_.Null(); }

void DocumentOutputArchive::save_number(double value) {
    const std::string text = format_document_number(value);
    // RawValue, not RawNumber: RapidJSON 1.1.0's pretty writer quotes raw numbers.
    writer_.RawValue(text.data(), text.size(), rapidjson::kNumberType);
}

}  // namespace korvanta::states
