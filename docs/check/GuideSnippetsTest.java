package guidecheck;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * The Java blocks of the pages that say where each comes from ("<!-- From examples/..., recipe NAME. -->"
 * on the line before) are the lines of that compiled example between "// recipe: NAME" and "// end", less
 * their common indentation; on those pages no Java block goes without it.
 */
class GuideSnippetsTest {
    static final Pattern SOURCE = Pattern.compile("<!-- From (\\S+), recipe ([\\w-]+)\\. -->");
    static final String[] CHECKED_PAGES = {"recipes.md", "getting-started.md"};

    static List<String> region(Path example, String name) throws IOException {
        List<String> lines = Files.readAllLines(example, StandardCharsets.UTF_8);
        int start = lines.indexOf(lines.stream().filter(l -> l.trim().equals("// recipe: " + name)).findFirst()
                .orElseThrow(() -> new AssertionError(example + " has no recipe " + name)));
        List<String> region = new ArrayList<>();
        for (String line : lines.subList(start + 1, lines.size())) {
            if (line.trim().equals("// end")) return dedent(region);
            region.add(line);
        }
        throw new AssertionError(example + ": recipe " + name + " has no end");
    }

    static List<String> dedent(List<String> lines) {
        int indent = Integer.MAX_VALUE;
        for (String l : lines) if (!l.trim().isEmpty()) indent = Math.min(indent, l.length() - l.stripLeading().length());
        List<String> out = new ArrayList<>();
        for (String l : lines) out.add(l.trim().isEmpty() ? "" : l.substring(indent));
        return out;
    }

    @Test
    void everyJavaBlockIsTheRecipeOfACompiledExample() throws IOException {
        int checked = 0;
        for (String name : CHECKED_PAGES) {
            Path page = GuideTest.folder().resolve(name);
            List<String> lines = Files.readAllLines(page, StandardCharsets.UTF_8);
            for (int i = 0; i < lines.size(); i++) {
                if (!lines.get(i).equals("```java")) continue;
                Matcher m = SOURCE.matcher(i > 0 ? lines.get(i - 1) : "");
                assertTrue(m.matches(), name + ":" + (i + 1) + ": a Java block that says not where it comes from");
                List<String> block = new ArrayList<>();
                for (i++; !lines.get(i).equals("```"); i++) block.add(lines.get(i));
                assertEquals(region(page.getParent().resolve(m.group(1)), m.group(2)), block,
                        name + ": recipe " + m.group(2));
                checked++;
            }
        }
        assertTrue(checked > 0, "no Java block checked");
    }
}
