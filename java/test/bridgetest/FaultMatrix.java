package bridgetest;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The fault matrix of one bridge: every driver call that each entry point makes, failing in turn and, where
 * the entry point tests its status, returning a warning in turn. The table is generated: each entry point
 * is first run cleanly and its call sequence recorded; each call of that sequence is then made to fail on
 * exactly that occurrence. The entry point must report exactly as its contract says (false, nothing, or a
 * DeviceException with the driver's text for the status), make no driver call after a failure it tests but
 * the message query (and, where the contract says so, the closing calls), and every entry point must work
 * again afterwards.
 */
abstract class FaultMatrix {
    /** How an entry point reports a failure. */
    enum Report { FALSE, NOTHING, EXCEPTION }

    interface Action {
        Object run() throws DeviceException;
    }

    static final class EntryPoint {
        final String name;
        final Report report;
        final Runnable prepare;
        final Action action;
        /** Calls whose status the entry point does not act on: after they fail it goes on as before. */
        final Set<String> ignored;
        /** Calls made after a tested failure, besides the message query (the closing calls of some). */
        final List<String> afterFailure;

        EntryPoint(String name, Report report, Runnable prepare, Action action, Set<String> ignored,
                List<String> afterFailure) {
            this.name = name;
            this.report = report;
            this.prepare = prepare;
            this.action = action;
            this.ignored = ignored;
            this.afterFailure = afterFailure;
        }
    }

    /** The driver as the matrix sees it. */
    abstract List<EntryPoint> entryPoints();

    abstract void resetDriver();

    abstract List<String> callNames();

    abstract void clearLog();

    abstract void fail(String call, int status, int nth);

    abstract void clearFaults();

    abstract String textOf(int status);

    /** The driver call that throwException makes for its message. */
    abstract String messageCall();

    abstract int failureStatus();

    abstract int warningStatus();

    /** A whole session that must succeed: the proof that the bridge works after a fault. */
    abstract void cleanSession() throws DeviceException;

    private Object outcome(EntryPoint entry) {
        try {
            return entry.action.run();
        } catch (DeviceException e) {
            return e;
        }
    }

    private void runPrepared(EntryPoint entry) {
        resetDriver();
        entry.prepare.run();
        clearLog();
    }

    @Test
    void everyCallOfEveryEntryPointFailsAndWarnsInTurn() throws DeviceException {
        int cases = 0;
        List<String> problems = new ArrayList<>();
        for (EntryPoint entry : entryPoints()) {
            runPrepared(entry);
            Object clean = outcome(entry);
            assertFalse(clean instanceof DeviceException, entry.name + " fails without a fault: " + clean);
            List<String> sequence = callNames();
            assertFalse(sequence.isEmpty(), entry.name + " makes no driver call");
            for (int i = 0; i < sequence.size(); i++) {
                String call = sequence.get(i);
                int nth = Collections.frequency(sequence.subList(0, i + 1), call);
                String label = entry.name + ": " + call + " #" + nth;
                cases++;
                runPrepared(entry);
                fail(call, failureStatus(), nth);
                Object failed = outcome(entry);
                List<String> made = callNames();
                check(problems, label + " failing", entry, call, i, sequence, failed, made);
                clearFaults();
                cleanSession();

                if (entry.ignored.contains(call)) continue;
                cases++;
                runPrepared(entry);
                fail(call, warningStatus(), nth);
                Object warned = outcome(entry);
                if (warned instanceof DeviceException) problems.add(label + " warning: raised " + warned);
                if (!callNames().equals(sequence)) problems.add(label + " warning: calls " + fold(callNames()));
                clearFaults();
            }
        }
        assertTrue(problems.isEmpty(), problems.size() + " of " + cases + " cases wrong:\n" + String.join("\n", problems));
        System.out.println(getClass().getSimpleName() + ": " + cases + " faults injected");
    }

    private void check(List<String> problems, String label, EntryPoint entry, String call, int index,
            List<String> sequence, Object outcome, List<String> made) {
        if (!made.subList(0, Math.min(made.size(), index + 1)).equals(sequence.subList(0, index + 1))) {
            problems.add(label + ": calls before the failure differ: " + fold(made));
            return;
        }
        List<String> after = made.subList(Math.min(made.size(), index + 1), made.size());
        if (entry.ignored.contains(call)) {
            // Not acted on: the entry point goes on with its next driver call, and whatever it reports in the end
            // is not this status. (After a wait that did not time out, the next call may differ from the clean
            // run's: the wait's result is compared with the time-out status alone.)
            if (outcome instanceof DeviceException && entry.report != Report.EXCEPTION)
                problems.add(label + ": raised " + outcome);
            if (outcome instanceof DeviceException
                    && textOf(failureStatus()).equals(((DeviceException) outcome).getMessage()))
                problems.add(label + ": raised its status");
            boolean last = index + 1 == sequence.size();
            if (!last && (after.isEmpty() || after.get(0).equals(messageCall())))
                problems.add(label + ": stopped at it: " + fold(after));
            return;
        }
        List<String> expectedAfter = new ArrayList<>();
        switch (entry.report) {
            case FALSE:
                if (!Boolean.FALSE.equals(outcome)) problems.add(label + ": returned " + outcome + ", not false");
                expectedAfter.addAll(entry.afterFailure);
                break;
            case NOTHING:
                if (outcome instanceof DeviceException) problems.add(label + ": raised " + outcome);
                break;
            case EXCEPTION:
                if (!(outcome instanceof DeviceException)) {
                    problems.add(label + ": returned " + outcome + " with no exception");
                } else if (!textOf(failureStatus()).equals(((DeviceException) outcome).getMessage())) {
                    problems.add(label + ": message " + ((DeviceException) outcome).getMessage());
                }
                expectedAfter.add(messageCall());
                break;
        }
        if (!after.equals(expectedAfter))
            problems.add(label + ": calls after the failure " + fold(after) + ", not " + expectedAfter);
    }

    /** A call sequence with runs of one call shown once with their count, for readable reports. */
    static String fold(List<String> calls) {
        StringBuilder text = new StringBuilder("[");
        for (int i = 0; i < calls.size(); ) {
            int j = i;
            while (j < calls.size() && calls.get(j).equals(calls.get(i))) j++;
            if (text.length() > 1) text.append(", ");
            text.append(calls.get(i));
            if (j - i > 1) text.append(" x").append(j - i);
            i = j;
        }
        return text.append("]").toString();
    }
}
