#pragma once
// One document handed to a CUPS queue, with what became of it. QPrinter hands its PDF to CUPS and forgets
// it: a queue that refuses the document, or cancels the job at once, looks the same as one that printed it.
// This class asks the print server itself and reads its answers. Built where CUPS is the print system.
#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <chrono>
#include <memory>

class CupsPrintJob
{
public:
    // Connects to the print server the environment names (CUPS_SERVER, client.conf, else the local one) and
    // looks up `queue`. Blocking: meant for a worker thread.
    explicit CupsPrintJob(const QString& queue);
    ~CupsPrintJob();
    CupsPrintJob(const CupsPrintJob&) = delete;
    CupsPrintJob& operator=(const CupsPrintJob&) = delete;

    // Whether the server answered and knows and describes the queue; otherwise reason() says why not.
    bool ready() const;

    // The queue's default paper with the margins it cannot print on; A4 without margins when the queue
    // describes no paper (a queue passing data through to a device unknown to CUPS).
    QPageLayout pageLayout() const;

    // Hands `pdf` to the queue as a job titled `title` and follows the job for up to `settle`: false when
    // the server refused the job or the document, or cancelled or aborted the job meanwhile, with the
    // server's words in reason(). A job printing, or waiting its turn on a working queue, when `settle` is
    // over counts as taken. One that is then stopped or held, or waits on a stopped queue (CUPS stops a queue
    // whose printer is offline, or holds the job to try it again later), has not printed and prints only once
    // the queue is resumed or the job released or retried: false, with stopped() set and the server's reasons
    // in reason(). Such a job is left in the queue.
    bool submit(const QByteArray& pdf, const QString& title, std::chrono::milliseconds settle);

    // The print server's words for the last failure; empty when nothing failed.
    QString reason() const;
    // Whether the last submit() left its job waiting in a stopped or held queue.
    bool stopped() const { return m_stopped; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_c;
    QString m_reason;
    bool m_stopped = false;
};
