-- Sample books: one table per book, one row per paragraph.

USE `literature`;

CREATE TABLE IF NOT EXISTS `the_lighthouse_keeper` (
  chapter INT, page_number INT, paragraph_number INT, paragraph_text TEXT);
INSERT INTO `the_lighthouse_keeper` VALUES
(1, 1, 1, 'The lamp turned all night like a patient eye, sweeping the black water for ships that never came.'),
(1, 1, 2, '"You will catch your death up there," said Mara, climbing the last of the stairs with a pot of tea.'),
(1, 2, 3, 'Old Tobias only laughed. "Death has tried the door before, and the door is heavy."'),
(1, 2, 4, 'Why did he stay, year after year, with nobody to thank him but the gulls?'),
(2, 3, 5, 'The storm came as quick as a thief, and the whole tower shook and shivered and sang.'),
(2, 3, 6, 'By morning the sea lay as flat as a plate, and a small boat rested on the rocks below.'),
(2, 4, 7, 'In it slept a boy, salt on his lashes, clutching a letter addressed to the keeper of the light.'),
(2, 4, 8, '"So somebody was watching after all," Tobias whispered, and for once the lamp seemed to blink.');

CREATE TABLE IF NOT EXISTS `winter orchard` (
  chapter INT, page_number INT, paragraph_number INT, paragraph_text TEXT);
INSERT INTO `winter orchard` VALUES
(1, 1, 1, 'Frost fell on the farm, and the bare branches bent like old men reading in the dark.'),
(1, 1, 2, 'Nell counted the trees twice. "Forty-one," she said. "Father always said forty."'),
(1, 2, 3, 'Who had planted the extra tree, and when, and why had nobody ever noticed it?'),
(1, 2, 4, 'Its bark was as smooth as a river stone, and its single apple glowed gold in the grey.'),
(2, 3, 5, 'She did not pick it. Some gifts, she decided, are meant to be kept by leaving them alone.'),
(2, 3, 6, 'In spring the orchard woke, and the forty-first tree bloomed before all the others.');

CREATE TABLE IF NOT EXISTS `MarketDay` (
  chapter INT, page_number INT, paragraph_number INT, paragraph_text TEXT);
INSERT INTO `MarketDay` VALUES
(1, 1, 1, 'Peddlers packed the plaza with pots, pans and peppers before the sun was up.'),
(1, 1, 2, '"Fresh bread! Warm as your grandmother''s kitchen!" shouted the baker from his cart.'),
(1, 1, 3, 'A dog trotted between the stalls like a tax collector, inspecting every sausage.'),
(1, 2, 4, 'Could anything be bought here that was not also being argued over?'),
(1, 2, 5, 'By noon the crowd had thinned, and the fountain sounded louder, as if it had been waiting to speak.');

CREATE TABLE IF NOT EXISTS `copper_kettle` (
  chapter INT, page_number INT, paragraph_number INT, paragraph_text TEXT);
INSERT INTO `copper_kettle` VALUES
(1, 1, 1, 'The copper kettle had crossed three oceans in the bottom of a sea chest.'),
(1, 1, 2, 'Grandmother polished it every Sunday until it shone like a second sun on the shelf.'),
(1, 2, 3, '"It has boiled water for a captain, a cook and a king," she liked to say.'),
(1, 2, 4, 'Was the king true? Nobody dared to ask, and the kettle kept its secrets.'),
(1, 3, 5, 'When it finally sprang a leak, she mended it with wire and went on making tea as calm as ever.');

USE `literature_poetry`;

CREATE TABLE IF NOT EXISTS `songs_of_the_shore` (
  chapter INT, page_number INT, paragraph_number INT, paragraph_text TEXT);
INSERT INTO `songs_of_the_shore` VALUES
(1, 1, 1, 'Soft sand, slow sea, the silver hour between the tides.'),
(1, 1, 2, 'The waves come in like letters that nobody has opened.'),
(1, 1, 3, 'Where do they go, the footprints, when the water takes them home?'),
(1, 2, 4, 'I walk as light as a feather and as heavy as a promise.'),
(1, 2, 5, '"Stay," says the shore. "Go," says the sea. I listen to both.');
