package bridgetest;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.Set;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.function.ThrowingSupplier;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The fault matrix of the bridge under test: every driver call that each entry point makes, failing in turn and
 * returning a warning in turn. The table is generated: each entry point is first run cleanly and its call
 * sequence recorded; each call of that sequence is then made to fail, or to warn, on exactly that occurrence.
 * The entry point must report exactly as its contract says (false, nothing, or a DeviceException with the
 * driver's text for the status), make no driver call after a failure that stops it but the message query (and,
 * where the contract says so, the closing calls), and every entry point must work again afterwards. A warning
 * changes nothing: the same calls, the same result, the same callbacks.
 */
class FaultMatrixTest {
    /** How an entry point reports a failure. */
    enum Report { FALSE, NOTHING, EXCEPTION }

    /**
     * One entry point of the bridge.
     *
     * @param prepare what runs before it, on a freshly reset driver, outside the log
     * @param ignored calls whose failure does not stop it: it goes on with its next driver call
     * @param afterFailure calls made after a failure that stops it, besides the message query
     */
    record EntryPoint(String name, Report report, Executable prepare, ThrowingSupplier<Object> action,
            Set<String> ignored, List<String> afterFailure) {}

    /** The bridge's side of the matrix: its entry points over its simulated driver. */
    interface Subject {
        SimulatedDriver driver();

        /** The driver back at its start, and a new device object for the entry points. */
        void reset();

        List<EntryPoint> entryPoints();

        /** The callbacks that the current device object received. */
        List<String> callbacks();

        /** A whole session that must succeed: the proof that the bridge works after a fault. */
        void cleanSession() throws Throwable;
    }

    private final Subject subject = Bridge.isDigitizer() ? new DigitizerMatrix(DigitizerModel.underTest())
            : new ScopeMatrix(ScopeModel.underTest());
    private final SimulatedDriver driver = subject.driver();

    private Object outcome(EntryPoint entry) throws Throwable {
        try {
            return entry.action().get();
        } catch (DeviceException e) {
            return e;
        }
    }

    private void prepare(EntryPoint entry) throws Throwable {
        subject.reset();
        entry.prepare().execute();
        driver.clearLog().run();
    }

    @Test
    void everyCallOfEveryEntryPointFailsAndWarnsInTurn() throws Throwable {
        int cases = 0;
        List<String> problems = new ArrayList<>();
        for (EntryPoint entry : subject.entryPoints()) {
            prepare(entry);
            Object clean = outcome(entry);
            assertFalse(clean instanceof DeviceException, entry.name() + " fails without a fault: " + clean);
            List<String> sequence = driver.callNames().get();
            List<String> callbacks = List.copyOf(subject.callbacks());
            assertFalse(sequence.isEmpty(), entry.name() + " makes no driver call");
            for (int i = 0; i < sequence.size(); i++) {
                String call = sequence.get(i);
                int nth = Collections.frequency(sequence.subList(0, i + 1), call);
                String label = entry.name() + ": " + call + " #" + nth;

                cases++;
                prepare(entry);
                driver.fail().set(call, driver.failure(), nth);
                Object failed = outcome(entry);
                checkFailure(problems, label + " failing", entry, call, i, sequence, failed, driver.callNames().get());
                driver.clearFaults().run();
                subject.cleanSession();

                cases++;
                prepare(entry);
                driver.fail().set(call, driver.warning(), nth);
                Object warned = outcome(entry);
                if (warned instanceof DeviceException) problems.add(label + " warning: raised " + warned);
                else if (clean instanceof Boolean && !clean.equals(warned))
                    problems.add(label + " warning: returned " + warned + ", not " + clean);
                if (!driver.callNames().get().equals(sequence)) problems.add(label + " warning: calls " + fold(driver.callNames().get()));
                if (!subject.callbacks().equals(callbacks))
                    problems.add(label + " warning: callbacks " + subject.callbacks() + ", not " + callbacks);
                driver.clearFaults().run();
            }
        }
        assertTrue(problems.isEmpty(), problems.size() + " of " + cases + " cases wrong:\n" + String.join("\n", problems));
        System.out.println(Bridge.library() + " fault matrix: " + cases + " faults injected");
    }

    private void checkFailure(List<String> problems, String label, EntryPoint entry, String call, int index,
            List<String> sequence, Object outcome, List<String> made) {
        if (!made.subList(0, Math.min(made.size(), index + 1)).equals(sequence.subList(0, index + 1))) {
            problems.add(label + ": calls before the failure differ: " + fold(made));
            return;
        }
        List<String> after = made.subList(Math.min(made.size(), index + 1), made.size());
        String failureText = driver.textOf().apply(driver.failure());
        if (entry.ignored().contains(call)) {
            // The entry point goes on with its next driver call, and whatever it raises in the end is not this
            // status. (After a wait that did not time out, the next call may differ from the clean run's: the
            // wait's result is compared with the time-out status alone.)
            boolean last = index + 1 == sequence.size();
            if (!last && (after.isEmpty() || after.get(0).equals(driver.messageCall())))
                problems.add(label + ": stopped at it: " + fold(after));
            if (entry.report() == Report.FALSE && !Boolean.FALSE.equals(outcome))
                problems.add(label + ": returned " + outcome + ", not false");
            if (outcome instanceof DeviceException && entry.report() != Report.EXCEPTION)
                problems.add(label + ": raised " + outcome);
            if (outcome instanceof DeviceException && failureText.equals(((DeviceException) outcome).getMessage()))
                problems.add(label + ": raised its status");
            return;
        }
        List<String> expectedAfter = new ArrayList<>();
        switch (entry.report()) {
            case FALSE:
                if (!Boolean.FALSE.equals(outcome)) problems.add(label + ": returned " + outcome + ", not false");
                expectedAfter.addAll(entry.afterFailure());
                break;
            case NOTHING:
                if (outcome instanceof DeviceException) problems.add(label + ": raised " + outcome);
                break;
            case EXCEPTION:
                if (!(outcome instanceof DeviceException)) {
                    problems.add(label + ": returned " + outcome + " with no exception");
                } else if (!failureText.equals(((DeviceException) outcome).getMessage())) {
                    problems.add(label + ": message " + ((DeviceException) outcome).getMessage());
                }
                expectedAfter.add(driver.messageCall());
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
            while (j < calls.size() && Objects.equals(calls.get(j), calls.get(i))) j++;
            if (text.length() > 1) text.append(", ");
            text.append(calls.get(i));
            if (j - i > 1) text.append(" x").append(j - i);
            i = j;
        }
        return text.append("]").toString();
    }
}
