// SPDX-License-Identifier: MIT
// Shared by the GUI tests of the dialogs and commands: a start directory of its own with fresh
// default settings (the shell fixture), and a driver for modal dialogs.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "shell_fixture.h"

class GuiTest : public ShellTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs body, which opens modal dialogs; each dialog that becomes the active modal widget is
// handed to the next action in turn. Returns the number of actions used.
using ModalAction = std::function<void(QWidget*)>;
size_t WithModal(const std::vector<ModalAction>& actions, const std::function<void()>& body);

// Lets posted events run.
void Settle();
