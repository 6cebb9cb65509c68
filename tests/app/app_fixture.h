// Fixture for the program's tests on the simulated desktop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/world.h"
#include "scene.h"
#include "tolvank_project.h"
#include "tolvank_unit.h"

class AppTest : public ::testing::Test {
 protected:
  sim::World& w = sim::World::Get();
  std::unique_ptr<TDemarrage> demarrage;

  void SetUp() override { w.Reset(); }
  void TearDown() override { demarrage.reset(); }

  // Start-up as the program does it, without entering the message loop.
  void Start() { demarrage = std::make_unique<TDemarrage>(); }

  std::shared_ptr<scene::Etang> AddGame(TRect rect = {0, 0, 1024, 768}) {
    auto game = std::make_shared<scene::Etang>();
    game->Window = rect;
    game->BobberCursor = w.AddCursor(scene::Curseur(0xC08020));
    w.AddWindow("World of Warcraft", rect, game);
    return game;
  }

  // Handles messages as the message loop does, until the clock reaches `until`.
  void PumpUntil(std::uint64_t until) {
    while (w.Now() < until && !Application->Terminated()) Application->HandleMessage();
  }

  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < Trace_Form->Trace_Memo->LineCount(); ++i) {
      lines.push_back(Trace_Form->Trace_Memo->Line(i));
    }
    return lines;
  }

  std::vector<sim::LogEntry> Entries(sim::LogKind kind, std::uint64_t from = 0) const {
    std::vector<sim::LogEntry> found;
    for (const auto& e : w.Log()) {
      if (e.Kind == kind && e.Time >= from) found.push_back(e);
    }
    return found;
  }

  std::vector<std::string> Captions(const std::string& label, std::uint64_t from = 0) const {
    std::vector<std::string> found;
    for (const auto& e : Entries(sim::LogKind::LabelCaption, from)) {
      if (e.Name == label) found.push_back(e.Text);
    }
    return found;
  }

  // Key events, mouse events and pointer moves: what the program sent.
  std::size_t InputCount(std::uint64_t from = 0) const {
    return Entries(sim::LogKind::KeyEvent, from).size() + Entries(sim::LogKind::MouseEvent, from).size() +
           Entries(sim::LogKind::PointerMove, from).size();
  }
};
