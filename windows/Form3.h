// The character window: the mascot's photograph, the date, a large time, the alarm time and
// the alarm and chime indicators, with the Stop button of a ringing alarm.
#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);

    QLabel *Picture1;
    std::array<QLabel *, 3> Label1{};   // date, time, alarm time
    std::array<QLabel *, 3> Picture2{}; // unlit bulb, lit bulb, alarm clock
    QPushButton *Command1;

    double Top() const;
    double Left() const;
    void setTop(double twips);
    void setLeft(double twips);

    void setLabelText(int index, const QString &text);
    void SetDateTimeBackColor(uint32_t bgr);
    void ShowStopButton();
    void FocusStopButton();

signals:
    void activated();
    void popupRequested();
    void doubleClicked();
    void stopClicked();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool mouseEvent(QEvent *event);
};
