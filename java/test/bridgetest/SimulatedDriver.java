package bridgetest;

import java.util.List;

/** A simulated driver as the fault matrix sees it: its call log, its fault switches and its status texts. */
interface SimulatedDriver {
    /** The names of the driver calls made since the log was last cleared, in order. */
    List<String> callNames();

    void clearLog();

    /** The driver function returns status on its nth call from now, or on every call when nth is 0. */
    void fail(String function, int status, int nth);

    void clearFaults();

    /** The text that the driver gives for status. */
    String textOf(int status);

    /** The driver call that throwException makes for its message. */
    String messageCall();

    /** A failure and a warning that the driver does not know, each with a text of its own. */
    int failure();

    int warning();
}
