// Test helpers: generic values and device records built by hand.
//
// Tape builds one generic value node by node (pre-order, as the loader lays it
// out), filling in spans and counts. Records hold spans, so RecordLists keeps
// the lists that test records point into alive for the whole test.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/device.h"
#include "model/generic_value.h"

namespace scan_report::testing {

class Tape {
 public:
  Tape& null() { return leaf(GenericNode::Kind::Null); }
  Tape& boolean(bool value) {
    return leaf(value ? GenericNode::Kind::True : GenericNode::Kind::False);
  }
  Tape& number(double value) {
    leaf(GenericNode::Kind::Number);
    nodes_.back().number = value;
    return *this;
  }
  Tape& string(std::string_view text) {
    leaf(GenericNode::Kind::String);
    setText(nodes_.back(), text);
    return *this;
  }
  Tape& beginArray() { return open(GenericNode::Kind::Array); }
  Tape& beginObject() { return open(GenericNode::Kind::Object); }
  // A member name; its value follows. A superseded member is skipped by readers.
  Tape& key(std::string_view name, bool superseded = false) {
    GenericNode node;
    node.kind = GenericNode::Kind::Key;
    node.superseded = superseded;
    nodes_.push_back(node);
    setText(nodes_.back(), name);
    if (!superseded) ++nodes_[open_.back()].count;
    return *this;
  }
  Tape& end() {
    GenericNode& container = nodes_[open_.back()];
    container.span = static_cast<uint32_t>(nodes_.size() - open_.back());
    open_.pop_back();
    return *this;
  }

  // The finished value; stays valid while the tape lives and is not extended.
  GenericValue value() const { return nodes_.data(); }

 private:
  Tape& leaf(GenericNode::Kind kind) {
    countElement();
    GenericNode node;
    node.kind = kind;
    nodes_.push_back(node);
    return *this;
  }
  Tape& open(GenericNode::Kind kind) {
    leaf(kind);
    open_.push_back(nodes_.size() - 1);
    return *this;
  }
  // Array elements count towards their array; object members were counted
  // at their key.
  void countElement() {
    if (!open_.empty() && nodes_[open_.back()].kind == GenericNode::Kind::Array) {
      ++nodes_[open_.back()].count;
    }
  }
  void setText(GenericNode& node, std::string_view text) {
    const std::string& stored = texts_.emplace_back(text);
    node.text = stored.data();
    node.count = static_cast<uint32_t>(stored.size());
  }

  std::vector<GenericNode> nodes_;
  std::vector<size_t> open_;
  std::deque<std::string> texts_;
};

class RecordLists {
 public:
  std::span<const std::string_view> texts(std::initializer_list<std::string_view> items) {
    return texts_.emplace_back(items);
  }
  std::span<const InterfaceEntry> interfaces(std::initializer_list<InterfaceEntry> items) {
    return interfaces_.emplace_back(items);
  }
  std::span<const SnmpEntry> snmp(std::initializer_list<SnmpEntry> items) {
    return snmp_.emplace_back(items);
  }
  Tape& tape() { return tapes_.emplace_back(); }

 private:
  std::deque<std::vector<std::string_view>> texts_;
  std::deque<std::vector<InterfaceEntry>> interfaces_;
  std::deque<std::vector<SnmpEntry>> snmp_;
  std::deque<Tape> tapes_;
};

}  // namespace scan_report::testing
