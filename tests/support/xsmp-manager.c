// SPDX-License-Identifier: MIT
/* A session manager just big enough for the end-to-end tests: it speaks XSMP as a desktop's
 * session manager does, so that the real program can be sent through a checkpoint and a logout.
 *
 * It prints "listening <SESSION_MANAGER value>" once it accepts clients, then one line per event
 * ("registered", "save-yourself-done 1", "closed"). It reads commands from stdin, one per line:
 * "checkpoint" asks every client to save without ending; "logout" asks every client to save
 * for a shutdown and, once a client says it is done, tells it to die. */
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Bounds both tables below. A full client table makes newClient refuse, while a full connection
// table makes main leave further callers waiting unaccepted.
#define MaxClients 8

// One client that has got as far as XSMP. The callbacks find it by sms and ioError finds it by
// ice, so both handles are kept. The shutdown flag is set by askAll and decides how
// saveYourselfDone answers.
struct Client
{
    SmsConn sms;
    IceConn ice;
    int shutdown;
};

// Only the first clientCount entries are live, in no fixed order: removal moves the last one into
// the gap, so a pointer or index into the table doesn't outlast a removal.
static struct Client clients[MaxClients];
static int clientCount;
/* Every accepted ICE connection, a client's or one still setting up XSMP. */
static IceConn connections[MaxClients];
static int connectionCount;

// Moves the last connection into the freed slot: with three held, dropping slot 0 puts slot 2
// there and leaves two. An unknown connection changes nothing, so main may call this after a
// callback has already done so.
static void forget(IceConn ice)
{
    for (int i = 0; i < connectionCount; ++i)
        if (connections[i] == ice) {
            connections[i] = connections[--connectionCount];
            return;
        }
}

// Flushes each line, since stdout is buffered when it is a pipe and a waiting test would not see
// the event.
static void say(const char *line)
{
    printf("%s\n", line);
    fflush(stdout);
}

static struct Client *clientOf(SmsConn sms)
{
    for (int i = 0; i < clientCount; ++i)
        if (clients[i].sms == sms)
            return &clients[i];
    return NULL;
}

// A previous ID is dropped unread, and every client gets a fresh one. Both ID strings belong to
// this callback and are freed here.
static Status registerClient(SmsConn sms, SmPointer data, char *previousId)
{
    (void)data;
    free(previousId);
    char *id = SmsGenerateClientID(sms);
    SmsRegisterClientReply(sms, id);
    free(id);
    say("registered");
    return 1;
}

// Granted at once; there is no queue to give clients their turn.
static void interactRequest(SmsConn sms, SmPointer data, int dialogType)
{
    (void)data;
    (void)dialogType;
    SmsInteract(sms);
}

static void interactDone(SmsConn sms, SmPointer data, Bool cancelShutdown)
{
    (void)sms;
    (void)data;
    (void)cancelShutdown;
}

// Echoes the request to the client that made it and to no other, even if it asked for a global
// save.
static void saveYourselfRequest(SmsConn sms, SmPointer data, int saveType, Bool shutdown,
                                int interactStyle, Bool fast, Bool global)
{
    (void)data;
    (void)global;
    SmsSaveYourself(sms, saveType, shutdown, interactStyle, fast);
}

// Granted at once, without waiting for the other clients to finish their first phase.
static void phase2Request(SmsConn sms, SmPointer data)
{
    (void)data;
    SmsSaveYourselfPhase2(sms);
}

// Ends the save begun by askAll. After a logout the client is told to die, otherwise that the save
// is complete and it may carry on. A failed save is printed as 0 but answered in the same way.
static void saveYourselfDone(SmsConn sms, SmPointer data, Bool success)
{
    (void)data;
    struct Client *client = clientOf(sms);
    printf("save-yourself-done %d\n", success ? 1 : 0);
    fflush(stdout);
    if (client && client->shutdown) {
        // Cleared first, so one logout sends one die message to a client even if it reports done
        // again.
        client->shutdown = 0;
        SmsDie(sms);
        say("die sent");
    } else {
        SmsSaveComplete(sms);
    }
}

// Handles a client that takes its leave properly; ioError handles one whose connection breaks.
// Both print "closed".
static void closeConnection(SmsConn sms, SmPointer data, int count, char **reasons)
{
    (void)data;
    SmFreeReasons(count, reasons);
    struct Client *client = clientOf(sms);
    if (client) {
        // Copied out because the table slot is overwritten before the connection is closed.
        IceConn ice = client->ice;
        SmsCleanUp(sms);
        *client = clients[--clientCount];
        forget(ice);
        // The client has already said it is leaving, so the connection is closed without
        // negotiating that with it.
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    say("closed");
}

// Nothing is stored, but the callback owns the properties and the array holding them, so each is
// freed, then the array.
static void setProperties(SmsConn sms, SmPointer data, int count, SmProp **props)
{
    (void)sms;
    (void)data;
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    free((void *)props);
}

static void deleteProperties(SmsConn sms, SmPointer data, int count, char **names)
{
    (void)sms;
    (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free((void *)names);
}

// An empty list is still a reply, which a client asking for its properties waits for.
static void getProperties(SmsConn sms, SmPointer data)
{
    (void)data;
    SmsReturnProperties(sms, 0, NULL);
}

// Called when a client sets up XSMP on a connection main has already accepted. Returning 0 refuses
// the client, and the library passes the reason on.
static Status newClient(SmsConn sms, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                        char **failureReason)
{
    (void)data;
    if (clientCount == MaxClients) {
        *failureReason = strdup("too many clients");
        return 0;
    }
    clients[clientCount].sms = sms;
    clients[clientCount].ice = SmsGetIceConnection(sms);
    clients[clientCount].shutdown = 0;
    ++clientCount;
    // Zeroing leaves every manager_data null, so the callbacks ignore their data argument and look
    // the client up by its connection. A callback counts only if its bit is in the mask below as
    // well.
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

/* Clients on this machine are let in without a cookie: the test owns the display too. */
static Bool anyHost(char *hostName)
{
    (void)hostName; /* the library frees it */
    return True;
}

/* A client that goes away is no reason for the manager to exit. */
static void ioError(IceConn ice)
{
    // Dropped first, so that main neither polls nor reads it again. A connection still setting up
    // XSMP has no client entry, and then nothing is printed.
    forget(ice);
    for (int i = 0; i < clientCount; ++i) {
        if (clients[i].ice == ice) {
            SmsCleanUp(clients[i].sms);
            clients[i] = clients[--clientCount];
            say("closed");
            break;
        }
    }
}

static void askAll(Bool shutdown)
{
    for (int i = 0; i < clientCount; ++i) {
        // Set for a checkpoint too, so that a later checkpoint overrides a logout the client
        // hasn't answered yet.
        clients[i].shutdown = shutdown;
        SmsSaveYourself(clients[i].sms, SmSaveBoth, shutdown, SmInteractStyleNone, False);
    }
    say(shutdown ? "logout asked" : "checkpoint asked");
}

int main(void)
{
    char error[256];
    if (!SmsInitialize("zozeduv-tests", "1.0", newClient, NULL, anyHost, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    // The library's default handler exits the process, so this one is in place before any client
    // can connect.
    IceSetIOErrorHandler(ioError);
    int listenCount = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // ICE authenticates the connection and XSMP its own setup, so anyHost is given here as well as
    // to SmsInitialize.
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char *address = IceComposeNetworkIdList(listenCount, listeners);
    printf("listening %s\n", address);
    fflush(stdout);
    free(address);

    char line[256];
    size_t used = 0;
    for (;;) {
        // Slot 0 is stdin, then come the listeners, then the connections. With two listeners and
        // three connections, the listeners are at 1 and 2 and the connections at 3 to 5. The loops
        // below rely on this order.
        struct pollfd fds[1 + 16 + MaxClients];
        const int listening = listenCount < 16 ? listenCount : 16;
        int n = 0;
        fds[n++] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        for (int i = 0; i < listening; ++i)
            fds[n++] =
                (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        // A copy, because callbacks reorder connections while the poll results still go by the old
        // positions.
        IceConn polled[MaxClients];
        const int polledCount = connectionCount;
        for (int i = 0; i < polledCount; ++i) {
            polled[i] = connections[i];
            fds[n++] = (struct pollfd){.fd = IceConnectionNumber(polled[i]), .events = POLLIN};
        }
        if (poll(fds, (nfds_t)n, -1) < 0)
            continue;
        if (fds[0].revents) {
            const ssize_t got = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
            // End of input is how a test stops the manager.
            if (got <= 0)
                return 0;
            used += (size_t)got;
            line[used] = '\0';
            char *end;
            while ((end = strchr(line, '\n'))) {
                *end = '\0';
                if (strcmp(line, "checkpoint") == 0)
                    askAll(False);
                else if (strcmp(line, "logout") == 0)
                    askAll(True);
                // A read may hold several commands or part of one. For "checkpoint\nlog", used
                // goes from 14 to 3, and "log" moves to the front with its terminator to wait for
                // the rest.
                used -= (size_t)(end + 1 - line);
                memmove(line, end + 1, used + 1);
            }
        }
        /* Messages first, from the connections polled: a callback may drop one. */
        for (int i = 0; i < polledCount; ++i) {
            if (!fds[1 + listening + i].revents)
                continue;
            // Looks the connection up again, since a command or an earlier message may have
            // dropped it. New ones are accepted only after this loop, so a match can't be a
            // newcomer at a reused address.
            int still = 0;
            for (int j = 0; j < connectionCount; ++j)
                still |= connections[j] == polled[i];
            if (still &&
                IceProcessMessages(polled[i], NULL, NULL) == IceProcessMessagesConnectionClosed)
                forget(polled[i]);
        }
        for (int i = 0; i < listening; ++i) {
            if (!fds[1 + i].revents || connectionCount == MaxClients)
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            if (!ice)
                continue;
            IceConnectStatus state;
            // Waits here until the ICE handshake is settled. Only an accepted connection joins the
            // table; its XSMP setup then arrives through the poll loop.
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                IceProcessMessages(ice, NULL, NULL);
            if (state == IceConnectAccepted)
                connections[connectionCount++] = ice;
            else
                IceCloseConnection(ice);
        }
    }
}
