package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The volts the bridge returns for every channel of one acquisition, from a simulator as it is when the
 * library has just been loaded, written to the file that the system property "volts" names with the
 * messages the instrument received: a client of the simulated VISA that loads it afresh and sends the
 * instrument the same messages reads the same acquisitions, and compares (tests/pyvisa/test_bridge_volts.py).
 * One line a channel, "channel N" and its values, each as Double.toString writes it, which reads back to
 * the same double; then one line a message, "command " and the message.
 */
@EnabledIf("bridgetest.Bridge#isScope")
class BridgeVoltsWriter {
    @Test
    void writesTheVoltsOfOneAcquisition() throws DeviceException, IOException {
        ScopeModel model = ScopeModel.underTest();
        VisaSim.reset();
        Scope scope = model.newScope();
        assertTrue(scope.initialize());
        scope.configure();
        StringBuilder text = new StringBuilder();
        for (int channel = 1; channel <= model.channels(); channel++) {
            double[] volts = scope.getData(channel);
            assertEquals(model.points(), volts.length, "channel " + channel);
            double low = Arrays.stream(volts).min().orElse(0), high = Arrays.stream(volts).max().orElse(0);
            assertTrue(high - low > 0.1, "channel " + channel + ": a signal, not a constant");
            text.append("channel ").append(channel);
            for (double v : volts) text.append(' ').append(v);
            text.append('\n');
        }
        assertNotEquals(Boolean.FALSE, scope.close());
        // The messages the instrument received, in order: what a client sends again to make the same
        // acquisitions.
        List<String> commands = Visa.commands();
        assertTrue(commands.size() > 3, commands.toString());
        for (String command : commands) {
            assertTrue(command.indexOf('\n') < 0, command);
            text.append("command ").append(command).append('\n');
        }
        Path file = Path.of(System.getProperty("volts"));
        Path part = file.resolveSibling(file.getFileName() + ".part");
        Files.writeString(part, text, StandardCharsets.US_ASCII);
        Files.move(part, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }
}
