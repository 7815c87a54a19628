// SPDX-License-Identifier: MIT
// For the list window tests under offscreen: the program's boxes shown as real modal boxes,
// answered by a 10 ms timer as planned, and the texts they showed kept.
#pragma once
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

#include "qtwait.h" // WaitFor

enum class Answer { Ok, Cancel };

class ModalAnswerer : public QObject {
  public:
    ModalAnswerer();
    // The answers to give, in order; with none planned, boxes get OK and dialogs Cancel.
    void Plan(Answer answer) { plan_.push_back(answer); }
    // What the file dialog chooses, and the font dialog.
    void ChooseFile(const QString& path) { file_ = path; }
    void ChooseFont(const QFont& font) { font_ = font; }
    // The texts of the message boxes answered so far (UTF-8 as shown), and their titles.
    QStringList texts;
    QStringList titles;
    // What each file dialog offered before it was answered, and the names it did not take.
    QStringList offered;
    QStringList refused;
    // How long a box stays up before it is answered (a user slow to answer), and the most
    // message boxes seen up at once.
    int delayMs = 0;
    int mostBoxes = 0;
    // While set, a box stays up unanswered: a test looks at the program with it up, then
    // lets it be answered.
    bool hold = false;

  private:
    void Respond();
    QTimer timer_;
    bool answering_ = false;
    QWidget* seen_ = nullptr; // the modal widget up now, and since when
    qint64 seenAt_ = 0;
    std::deque<Answer> plan_;
    QString file_;
    QFont font_;
};

// The program's boxes through the stand-in's message boxes, posts through its handles.
void InstallBoxSeam();
