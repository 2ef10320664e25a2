package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.DisabledIfSystemProperty;
import org.junit.jupiter.api.condition.EnabledIfEnvironmentVariable;
import org.junit.jupiter.api.condition.EnabledIfSystemProperty;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * A bench session taken home: the bridge's whole dialogue (see Dialogue), recorded by the recording driver in
 * front of the simulated one with the faults that the simulator injects, its outcomes written beside the
 * recording (the system property "outcomes" names the file); then, in a JVM of its own with the simulated
 * driver alone answering from the recording (INSTRUMENT_REPLAY), the same dialogue gives the same outcomes line
 * for line: every array bit for bit, every exception with its text, every driver call in the same order. A
 * dialogue that leaves the recorded one (the system property "variation") fails with a DeviceException that
 * says where the replay diverged and what was expected there.
 */
class RoundTripTest {
    private final Path outcomes = Path.of(System.getProperty("outcomes", "outcomes"));

    private static SimulatedDriver driver() {
        return Bridge.isDigitizer() ? Acqiris.DRIVER : Visa.DRIVER;
    }

    /** The dialogue's outcome lines, each step's followed by the names of the driver calls it made. */
    private static List<String> run(Dialogue dialogue, boolean steered, Recording recording, List<String> problems)
            throws Throwable {
        List<String> lines = new ArrayList<>();
        for (Dialogue.Step step : dialogue.steps()) {
            driver().clearLog().run();
            Object outcome = dialogue.run(step, steered);
            lines.add(dialogue.outcome(step, outcome));
            lines.add(step.label() + ": calls " + String.join(" ", driver().callNames().get()));
            if (recording != null)
                for (String problem : Recording.differencesFromDriverLog(recording.next()))
                    problems.add(step.label() + ": " + problem);
        }
        return lines;
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "INSTRUMENT_RECORD", matches = ".+")
    void aRecordedDialogueLeavesItsRecordingAndOutcomes() throws Throwable {
        Dialogue.prepare();
        Recording recording = new Recording();
        List<String> problems = new ArrayList<>();
        List<String> lines = run(new Dialogue(Dialogue.Variation.NONE), true, recording, problems);
        Files.write(outcomes, lines, StandardCharsets.UTF_8);
        assertTrue(problems.isEmpty(), String.join("\n", problems));
        // The faults took effect: exceptions, an initialize that failed, arrays read.
        assertTrue(lines.stream().anyMatch(l -> l.contains(": raised ")), "no exception in " + lines);
        assertTrue(lines.stream().anyMatch(l -> l.startsWith("initialize that fails: returned false")), "initialize did not fail");
        assertTrue(lines.stream().anyMatch(l -> l.contains(": array ")), "no array in " + lines);
    }

    private List<String> expected() throws IOException {
        return Files.readAllLines(outcomes, StandardCharsets.UTF_8);
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "INSTRUMENT_REPLAY", matches = ".+")
    @DisabledIfSystemProperty(named = "variation", matches = ".+")
    void aReplayedDialogueGivesTheRecordedOutcomesBitForBit() throws Throwable {
        List<String> expected = expected();
        List<String> replayed = run(new Dialogue(Dialogue.Variation.NONE), false, null, null);
        for (int i = 0; i < Math.min(expected.size(), replayed.size()); i++)
            assertEquals(expected.get(i), replayed.get(i), "line " + (i + 1) + " of " + outcomes);
        assertEquals(expected.size(), replayed.size(), "outcome lines");
    }

    /** The names of the recorded driver calls, in order, from the outcome lines. */
    private static List<String> recordedCallNames(List<String> expected) {
        List<String> names = new ArrayList<>();
        for (int i = 1; i < expected.size(); i += 2) {
            String calls = expected.get(i).replaceFirst("^.*?: calls ?", "");
            if (!calls.isEmpty()) names.addAll(List.of(calls.split(" ")));
        }
        return names;
    }

    /** The number of driver calls that the recorded step made; 0 for a step that the recording does not have. */
    private static int recordedCalls(List<String> expected, String label) {
        String prefix = label + ": calls";
        for (String line : expected)
            if (line.startsWith(prefix)) return line.substring(prefix.length()).trim().isEmpty() ? 0
                    : line.substring(prefix.length()).trim().split(" ").length;
        return 0;
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "INSTRUMENT_REPLAY", matches = ".+")
    @EnabledIfSystemProperty(named = "variation", matches = ".+")
    void aDialogueThatLeavesTheRecordingFailsSayingWhereAndWhatWasExpected() throws Throwable {
        Dialogue.Variation variation = Dialogue.Variation.of(System.getProperty("variation"));
        Dialogue dialogue = new Dialogue(variation);
        List<String> expected = expected();
        int calls = 0;  // the recorded calls before the step
        for (Dialogue.Step step : dialogue.steps()) {
            Object outcome = dialogue.run(step, false);
            String line = dialogue.outcome(step, outcome);
            int stepCalls = recordedCalls(expected, step.label());
            if (expected.contains(line)) {
                calls += stepCalls;
                continue;
            }
            assertTrue(outcome instanceof DeviceException, step.label() + " left the recording without an exception: " + line);
            String message = ((DeviceException) outcome).getMessage();
            assertTrue(message.contains("replay diverged at call "), message);
            int at = Integer.parseInt(message.replaceAll("(?s).*replay diverged at call (\\d+).*", "$1"));
            assertTrue(at > calls && at <= calls + stepCalls + 1,
                    "diverged at call " + at + ", not in " + step.label() + " after " + calls + " calls: " + message);
            String recorded = recordedCallNames(expected).get(at - 1);
            // The expected call's name, then its inputs, or the end for a call that has none.
            assertTrue(Pattern.compile("expected " + Pattern.quote(recorded) + "( |$)").matcher(message).find(),
                    "what was expected, " + recorded + ": " + message);
            assertTrue(message.contains(variation == Dialogue.Variation.CALL_MORE ? "is not the recorded function"
                    : "where the recording has"), message);
            System.out.println(step.label() + " (" + variation + "): " + message);
            return;
        }
        fail("the dialogue varied by " + variation + " replayed without a divergence");
    }
}
